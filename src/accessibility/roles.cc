#include "accessibility/roles.h"

#include <array>
#include <cstddef>
#include <unordered_map>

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
    {"AXCheckBox", "AXSwitch", {"switch", "toggle"}},
    {"AXCheckBox", "AXToggle", {"switch", "toggle"}},
    {"AXRadioButton", "AXTabButton", {"tab", "tab"}},
    {"AXTextField", "AXSecureTextField", {"password field", "text_field"}},
    {"AXTextField", "AXSearchField", {"search field", "text_field"}},
    {"AXRow", "AXOutlineRow", {"outline row", "row"}},
}};

const std::unordered_map<std::string_view, RoleTerms>& roleTable() {
  static const std::unordered_map<std::string_view, RoleTerms> table{
      {"AXButton", {"button", "button"}},
      {"AXLink", {"link", "link"}},
      {"AXCheckBox", {"checkbox", "toggle"}},
      {"AXSwitch", {"switch", "toggle"}},
      {"AXToggle", {"switch", "toggle"}},
      {"AXRadioButton", {"radio", "toggle"}},
      {"AXPopUpButton", {"pop-up button", "menu_opener"}},
      {"AXMenuButton", {"menu button", "menu_opener"}},
      {"AXMenuBarItem", {"menu", "menu_opener"}},
      {"AXMenuItem", {"menu item", "menu_item"}},
      {"AXTextField", {"text field", "text_field"}},
      {"AXSearchField", {"search field", "text_field"}},
      {"AXTextArea", {"text area", "text_field"}},
      {"AXComboBox", {"combo box", "text_field"}},
      {"AXRow", {"row", "row"}},
      {"AXCell", {"cell", "row"}},
      {"AXDisclosureTriangle", {"disclosure", "toggle"}},
      {"AXSlider", {"slider", "other"}},
      {"AXIncrementor", {"stepper", "other"}},
      {"AXStepper", {"stepper", "other"}},
      {"AXColorWell", {"color well", "other"}},
      {"AXSegmentedControl", {"segmented control", "other"}},
      {"AXDateField", {"date field", "other"}},
      {"AXTimeField", {"date field", "other"}},
      {"AXDockItem", {std::nullopt, "other"}},
      {"AXStaticText", {"text", std::nullopt}},
      {"AXHeading", {"heading", std::nullopt}},
      {"AXImage", {"image", std::nullopt}},
      {"AXToolbar", {"toolbar", std::nullopt}},
      {"AXTabGroup", {"tabs", std::nullopt}},
      {"AXList", {"list", std::nullopt}},
      {"AXTable", {"table", std::nullopt}},
      {"AXOutline", {"outline", std::nullopt}},
      {"AXBrowser", {"browser", std::nullopt}},
      {"AXWebArea", {"web area", std::nullopt}},
      {"AXSheet", {"sheet", std::nullopt}},
      {"AXDrawer", {"drawer", std::nullopt}},
      {"AXPopover", {"popover", std::nullopt}},
      {"AXMenu", {"menu list", std::nullopt}},
      {"AXProgressIndicator", {"progress", std::nullopt}},
      {"AXBusyIndicator", {"progress", std::nullopt}},
      {"AXLevelIndicator", {"level", std::nullopt}},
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
  static const RoleSet roles{"AXWindow", "AXSheet", "AXDrawer", "AXApplication", "AXWebArea", "AXScrollArea"};
  return roles;
}

const RoleSet& skippedRoles() {
  static const RoleSet roles{"AXScrollBar", "AXValueIndicator", "AXGrowArea", "AXSplitter",
                             "AXRuler",     "AXRulerMarker",    "AXMatte"};
  return roles;
}

const RoleSet& nameOnlyRoles() {
  static const RoleSet roles{"AXStaticText", "AXHeading", "AXImage"};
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
  return subrole == "AXSecureTextField";
}

std::string displayName(const AXNode& node) {
  if (std::string name = cleanLine(node.title, 200); !name.empty()) return name;
  if (std::string name = cleanLine(node.description, 200); !name.empty()) return name;
  if (node.role == "AXStaticText" || node.role == "AXHeading") return cleanLine(node.value, 500);
  return {};
}

}  // namespace quorl
