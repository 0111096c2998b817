#include "accessibility/roles.h"

#include <array>
#include <cstddef>
#include <unordered_map>

#include "platform/ax_names.h"
#include "text/clean_line.h"

namespace quorl {
namespace {

struct RoleTerms {
  std::optional<std::string_view> words;
  std::optional<std::string_view> kind;
};

struct SubroleRule {
  std::string_view role;
  std::string_view subrole;
  RoleTerms terms;
};

// Subroles that change a role's terms; any other subrole, or none, leaves the role's own terms.
constexpr std::array<SubroleRule, 6> subroleRules{{
    {ax_role::checkBox, ax_role::switchControl, {"switch", "toggle"}},
    {ax_role::checkBox, ax_role::toggle, {"switch", "toggle"}},
    {ax_role::radioButton, ax_role::tabButton, {"tab", "tab"}},
    {ax_role::textField, ax_role::secureTextField, {"password field", "text_field"}},
    {ax_role::textField, ax_role::searchField, {"search field", "text_field"}},
    {ax_role::row, ax_role::outlineRow, {"outline row", "row"}},
}};

const std::unordered_map<std::string_view, RoleTerms>& roleTable() {
  static const std::unordered_map<std::string_view, RoleTerms> table{
      {ax_role::button, {"button", "button"}},
      {ax_role::link, {"link", "link"}},
      {ax_role::checkBox, {"checkbox", "toggle"}},
      {ax_role::switchControl, {"switch", "toggle"}},
      {ax_role::toggle, {"switch", "toggle"}},
      {ax_role::radioButton, {"radio", "toggle"}},
      {ax_role::popUpButton, {"pop-up button", "menu_opener"}},
      {ax_role::menuButton, {"menu button", "menu_opener"}},
      {ax_role::menuBarItem, {"menu", "menu_opener"}},
      {ax_role::menuItem, {"menu item", "menu_item"}},
      {ax_role::textField, {"text field", "text_field"}},
      {ax_role::searchField, {"search field", "text_field"}},
      {ax_role::textArea, {"text area", "text_field"}},
      {ax_role::comboBox, {"combo box", "text_field"}},
      {ax_role::row, {"row", "row"}},
      {ax_role::cell, {"cell", "row"}},
      {ax_role::disclosureTriangle, {"disclosure", "toggle"}},
      {ax_role::slider, {"slider", "other"}},
      {ax_role::incrementor, {"stepper", "other"}},
      {ax_role::stepper, {"stepper", "other"}},
      {ax_role::colorWell, {"color well", "other"}},
      {ax_role::segmentedControl, {"segmented control", "other"}},
      {ax_role::dateField, {"date field", "other"}},
      {ax_role::timeField, {"date field", "other"}},
      {ax_role::dockItem, {std::nullopt, "other"}},
      {ax_role::staticText, {"text", std::nullopt}},
      {ax_role::heading, {"heading", std::nullopt}},
      {ax_role::image, {"image", std::nullopt}},
      {ax_role::toolbar, {"toolbar", std::nullopt}},
      {ax_role::tabGroup, {"tabs", std::nullopt}},
      {ax_role::list, {"list", std::nullopt}},
      {ax_role::table, {"table", std::nullopt}},
      {ax_role::outline, {"outline", std::nullopt}},
      {ax_role::browser, {"browser", std::nullopt}},
      {ax_role::webArea, {"web area", std::nullopt}},
      {ax_role::sheet, {"sheet", std::nullopt}},
      {ax_role::drawer, {"drawer", std::nullopt}},
      {ax_role::popover, {"popover", std::nullopt}},
      {ax_role::menu, {"menu list", std::nullopt}},
      {ax_role::progressIndicator, {"progress", std::nullopt}},
      {ax_role::busyIndicator, {"progress", std::nullopt}},
      {ax_role::levelIndicator, {"level", std::nullopt}},
  };
  return table;
}

RoleTerms roleTerms(std::string_view role, std::optional<std::string_view> subrole) {
  if (subrole) {
    for (const SubroleRule& rule : subroleRules) {
      if (rule.role == role && rule.subrole == *subrole) return rule.terms;
    }
  }
  const auto& table = roleTable();
  const auto found = table.find(role);
  return found == table.end() ? RoleTerms{} : found->second;
}

// How many entries of a chain classify looks at: the element and six ancestors.
constexpr std::size_t classifyReach = 7;

}  // namespace

const RoleSet& boundaryRoles() {
  static const RoleSet roles{ax_role::window,      ax_role::sheet,   ax_role::drawer,
                             ax_role::application, ax_role::webArea, ax_role::scrollArea};
  return roles;
}

const RoleSet& skippedRoles() {
  static const RoleSet roles{ax_role::scrollBar, ax_role::valueIndicator, ax_role::growArea, ax_role::splitter,
                             ax_role::ruler,     ax_role::rulerMarker,    ax_role::matte};
  return roles;
}

const RoleSet& nameOnlyRoles() {
  static const RoleSet roles{ax_role::staticText, ax_role::heading, ax_role::image};
  return roles;
}

std::optional<std::string_view> controlKind(std::string_view role, std::optional<std::string_view> subrole) {
  return roleTerms(role, subrole).kind;
}

std::optional<std::string_view> roleWords(const AXNode& node) {
  return roleTerms(node.role, node.subrole).words;
}

std::string_view classify(std::span<const RoleInfo> chain) {
  for (std::size_t i = 0; i < chain.size() && i < classifyReach; ++i) {
    if (const auto kind = controlKind(chain[i].role, chain[i].subrole)) return *kind;
    // The element's own role never counts as a boundary.
    if (i >= 1 && boundaryRoles().contains(chain[i].role)) return "other";
  }
  return "other";
}

bool isSecureField(std::string_view /*role*/, std::optional<std::string_view> subrole) {
  return subrole == ax_role::secureTextField;
}

std::string displayName(const AXNode& node) {
  if (std::string name = cleanLine(node.title, 200); !name.empty()) return name;
  if (std::string name = cleanLine(node.description, 200); !name.empty()) return name;
  if (node.role == ax_role::staticText || node.role == ax_role::heading) return cleanLine(node.value, 500);
  return {};
}

}  // namespace quorl
