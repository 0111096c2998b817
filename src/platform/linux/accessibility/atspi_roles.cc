#include "platform/linux/accessibility/atspi_roles.h"

#include <unordered_map>

#include "platform/ax_names.h"

namespace quorl {
namespace {

namespace r = atspi_role;
namespace s = atspi_state;

// The roles whose AX role needs nothing but the AT-SPI role. Completed from what GTK 3.24's
// gtk3-widget-factory and gtk3-demo show: spinners ("animation") are busy indicators, tree view
// column headers are clickable buttons, icons are images.
const std::unordered_map<uint32_t, AXRole>& plainRoles() {
  static const std::unordered_map<uint32_t, AXRole> table{
      {r::pushButton, {ax_role::button, std::nullopt}},
      {r::pushButtonMenu, {ax_role::menuButton, std::nullopt}},
      {r::link, {ax_role::link, std::nullopt}},
      {r::checkBox, {ax_role::checkBox, std::nullopt}},
      {r::toggleButton, {ax_role::checkBox, ax_role::toggle}},
      {r::switchRole, {ax_role::checkBox, ax_role::switchControl}},
      {r::radioButton, {ax_role::radioButton, std::nullopt}},
      {r::pageTab, {ax_role::radioButton, ax_role::tabButton}},
      {r::pageTabList, {ax_role::tabGroup, std::nullopt}},
      {r::menuBar, {ax_role::menuBar, std::nullopt}},
      {r::menuItem, {ax_role::menuItem, std::nullopt}},
      {r::checkMenuItem, {ax_role::menuItem, std::nullopt}},
      {r::radioMenuItem, {ax_role::menuItem, std::nullopt}},
      {r::tearoffMenuItem, {ax_role::menuItem, std::nullopt}},
      {r::popupMenu, {ax_role::menu, std::nullopt}},
      {r::passwordText, {ax_role::textField, ax_role::secureTextField}},
      {r::spinButton, {ax_role::incrementor, std::nullopt}},
      {r::slider, {ax_role::slider, std::nullopt}},
      {r::staticText, {ax_role::staticText, std::nullopt}},
      {r::heading, {ax_role::heading, std::nullopt}},
      {r::image, {ax_role::image, std::nullopt}},
      {r::icon, {ax_role::image, std::nullopt}},
      {r::toolBar, {ax_role::toolbar, std::nullopt}},
      {r::list, {ax_role::list, std::nullopt}},
      {r::listBox, {ax_role::list, std::nullopt}},
      {r::table, {ax_role::table, std::nullopt}},
      {r::tree, {ax_role::outline, std::nullopt}},
      {r::treeTable, {ax_role::outline, std::nullopt}},
      {r::listItem, {ax_role::row, std::nullopt}},
      {r::treeItem, {ax_role::row, ax_role::outlineRow}},
      {r::tableCell, {ax_role::cell, std::nullopt}},
      {r::columnHeader, {ax_role::button, std::nullopt}},
      {r::tableColumnHeader, {ax_role::button, std::nullopt}},
      {r::documentWeb, {ax_role::webArea, std::nullopt}},
      {r::scrollPane, {ax_role::scrollArea, std::nullopt}},
      {r::scrollBar, {ax_role::scrollBar, std::nullopt}},
      {r::frame, {ax_role::window, std::nullopt}},
      {r::window, {ax_role::window, std::nullopt}},
      {r::dialog, {ax_role::window, std::nullopt}},
      {r::progressBar, {ax_role::progressIndicator, std::nullopt}},
      {r::levelBar, {ax_role::levelIndicator, std::nullopt}},
      {r::animation, {ax_role::busyIndicator, std::nullopt}},
  };
  return table;
}

}  // namespace

AXRole axRole(const RoleFacts& facts) {
  // Whatever a top-level element calls itself (GTK 3 file and colour choosers, alerts), it is a
  // window to the rest of the code.
  if (facts.topLevel) return {ax_role::window, std::nullopt};
  switch (facts.role) {
    case r::menu:
      if (facts.parentRole == r::menuBar) return {ax_role::menuBarItem, std::nullopt};
      return {ax_role::menu, std::nullopt};
    case r::comboBox:
      if (facts.editableEntry || (facts.states & s::editable)) return {ax_role::comboBox, std::nullopt};
      return {ax_role::popUpButton, std::nullopt};
    case r::text:
    case r::entry:
      if (facts.states & s::multiLine) return {ax_role::textArea, std::nullopt};
      return {ax_role::textField, std::nullopt};
    case r::tableRow:
      if (facts.parentRole == r::tree || facts.parentRole == r::treeTable) return {ax_role::row, ax_role::outlineRow};
      return {ax_role::row, std::nullopt};
    case r::label:
      if (facts.namesItsControl) return {ax_role::group, std::nullopt};
      return {ax_role::staticText, std::nullopt};
    case r::paragraph:
      // Web pages' and Writer's paragraphs are text whatever their name.
      return {ax_role::staticText, std::nullopt};
    case r::section:
    case r::blockQuote:
    case r::caption:
      if (facts.ownText) return {ax_role::staticText, std::nullopt};
      return {ax_role::group, std::nullopt};
    case r::separator:
      // Only the divider of a split pane is a splitter; other separators are decoration.
      if (facts.parentRole == r::splitPane) return {ax_role::splitter, std::nullopt};
      return {ax_role::group, std::nullopt};
    default:
      break;
  }
  const auto& table = plainRoles();
  if (auto found = table.find(facts.role); found != table.end()) return found->second;
  return {ax_role::group, std::nullopt};
}

bool isTextPiece(uint32_t role) { return role == r::label || role == r::staticText; }

bool needsParentRole(uint32_t role) {
  return role == r::menu || role == r::tableRow || role == r::separator;
}

bool textDecidesRole(uint32_t role) { return role == r::section || role == r::blockQuote || role == r::caption; }

bool isTextValueRole(std::string_view axRole) {
  return axRole == ax_role::textField || axRole == ax_role::textArea || axRole == ax_role::comboBox || axRole == ax_role::staticText ||
         axRole == ax_role::heading;
}

bool isNumericValueRole(std::string_view axRole) {
  return axRole == ax_role::slider || axRole == ax_role::incrementor || axRole == ax_role::progressIndicator ||
         axRole == ax_role::levelIndicator;
}

bool isCheckedValueRole(std::string_view axRole) { return axRole == ax_role::checkBox || axRole == ax_role::radioButton; }

bool isPlaceholderRole(std::string_view axRole) {
  return axRole == ax_role::textField || axRole == ax_role::textArea || axRole == ax_role::comboBox;
}

std::optional<std::string_view> visibleListAttribute(std::string_view axRole) {
  if (axRole == ax_role::table || axRole == ax_role::outline) return ax_attribute::visibleRows;
  if (axRole == ax_role::list) return ax_attribute::visibleChildren;
  return std::nullopt;
}

}  // namespace quorl
