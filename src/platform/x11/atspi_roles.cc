#include "platform/x11/atspi_roles.h"

#include <unordered_map>

namespace quorl {
namespace {

namespace r = atspi_role;
namespace s = atspi_state;

// The roles whose AX role needs nothing but the AT-SPI role. Completed from what GTK 3.24's
// gtk3-widget-factory and gtk3-demo show: spinners ("animation") are busy indicators, tree view
// column headers are clickable buttons, icons are images.
const std::unordered_map<uint32_t, AXRole>& plainRoles() {
  static const std::unordered_map<uint32_t, AXRole> table{
      {r::pushButton, {"AXButton", std::nullopt}},
      {r::pushButtonMenu, {"AXMenuButton", std::nullopt}},
      {r::link, {"AXLink", std::nullopt}},
      {r::checkBox, {"AXCheckBox", std::nullopt}},
      {r::toggleButton, {"AXCheckBox", "AXToggle"}},
      {r::switchRole, {"AXCheckBox", "AXSwitch"}},
      {r::radioButton, {"AXRadioButton", std::nullopt}},
      {r::pageTab, {"AXRadioButton", "AXTabButton"}},
      {r::pageTabList, {"AXTabGroup", std::nullopt}},
      {r::menuBar, {"AXMenuBar", std::nullopt}},
      {r::menuItem, {"AXMenuItem", std::nullopt}},
      {r::checkMenuItem, {"AXMenuItem", std::nullopt}},
      {r::radioMenuItem, {"AXMenuItem", std::nullopt}},
      {r::tearoffMenuItem, {"AXMenuItem", std::nullopt}},
      {r::popupMenu, {"AXMenu", std::nullopt}},
      {r::passwordText, {"AXTextField", "AXSecureTextField"}},
      {r::spinButton, {"AXIncrementor", std::nullopt}},
      {r::slider, {"AXSlider", std::nullopt}},
      {r::label, {"AXStaticText", std::nullopt}},
      {r::staticText, {"AXStaticText", std::nullopt}},
      {r::heading, {"AXHeading", std::nullopt}},
      {r::image, {"AXImage", std::nullopt}},
      {r::icon, {"AXImage", std::nullopt}},
      {r::toolBar, {"AXToolbar", std::nullopt}},
      {r::list, {"AXList", std::nullopt}},
      {r::listBox, {"AXList", std::nullopt}},
      {r::table, {"AXTable", std::nullopt}},
      {r::tree, {"AXOutline", std::nullopt}},
      {r::treeTable, {"AXOutline", std::nullopt}},
      {r::listItem, {"AXRow", std::nullopt}},
      {r::treeItem, {"AXRow", "AXOutlineRow"}},
      {r::tableCell, {"AXCell", std::nullopt}},
      {r::columnHeader, {"AXButton", std::nullopt}},
      {r::tableColumnHeader, {"AXButton", std::nullopt}},
      {r::documentWeb, {"AXWebArea", std::nullopt}},
      {r::scrollPane, {"AXScrollArea", std::nullopt}},
      {r::scrollBar, {"AXScrollBar", std::nullopt}},
      {r::frame, {"AXWindow", std::nullopt}},
      {r::window, {"AXWindow", std::nullopt}},
      {r::dialog, {"AXWindow", std::nullopt}},
      {r::progressBar, {"AXProgressIndicator", std::nullopt}},
      {r::levelBar, {"AXLevelIndicator", std::nullopt}},
      {r::animation, {"AXBusyIndicator", std::nullopt}},
  };
  return table;
}

}  // namespace

AXRole axRole(const RoleFacts& facts) {
  // Whatever a top-level element calls itself (GTK 3 file and colour choosers, alerts), it is a
  // window to the rest of the code.
  if (facts.topLevel) return {"AXWindow", std::nullopt};
  switch (facts.role) {
    case r::menu:
      if (facts.parentRole == r::menuBar) return {"AXMenuBarItem", std::nullopt};
      return {"AXMenu", std::nullopt};
    case r::comboBox:
      if (facts.editableEntry || (facts.states & s::editable)) return {"AXComboBox", std::nullopt};
      return {"AXPopUpButton", std::nullopt};
    case r::text:
    case r::entry:
      if (facts.states & s::multiLine) return {"AXTextArea", std::nullopt};
      return {"AXTextField", std::nullopt};
    case r::tableRow:
      if (facts.parentRole == r::tree || facts.parentRole == r::treeTable) return {"AXRow", "AXOutlineRow"};
      return {"AXRow", std::nullopt};
    case r::paragraph:
      // Web pages' and Writer's paragraphs are text whatever their name.
      return {"AXStaticText", std::nullopt};
    case r::section:
    case r::blockQuote:
    case r::caption:
      if (facts.ownText) return {"AXStaticText", std::nullopt};
      return {"AXGroup", std::nullopt};
    case r::separator:
      // Only the divider of a split pane is a splitter; other separators are decoration.
      if (facts.parentRole == r::splitPane) return {"AXSplitter", std::nullopt};
      return {"AXGroup", std::nullopt};
    default:
      break;
  }
  const auto& table = plainRoles();
  if (auto found = table.find(facts.role); found != table.end()) return found->second;
  return {"AXGroup", std::nullopt};
}

bool needsParentRole(uint32_t role) {
  return role == r::menu || role == r::tableRow || role == r::separator;
}

bool textDecidesRole(uint32_t role) { return role == r::section || role == r::blockQuote || role == r::caption; }

bool isTextValueRole(std::string_view axRole) {
  return axRole == "AXTextField" || axRole == "AXTextArea" || axRole == "AXComboBox" || axRole == "AXStaticText" ||
         axRole == "AXHeading";
}

bool isNumericValueRole(std::string_view axRole) {
  return axRole == "AXSlider" || axRole == "AXIncrementor" || axRole == "AXProgressIndicator" ||
         axRole == "AXLevelIndicator";
}

bool isCheckedValueRole(std::string_view axRole) { return axRole == "AXCheckBox" || axRole == "AXRadioButton"; }

bool isPlaceholderRole(std::string_view axRole) {
  return axRole == "AXTextField" || axRole == "AXTextArea" || axRole == "AXComboBox";
}

std::optional<std::string_view> visibleListAttribute(std::string_view axRole) {
  if (axRole == "AXTable" || axRole == "AXOutline") return "AXVisibleRows";
  if (axRole == "AXList") return "AXVisibleChildren";
  return std::nullopt;
}

}  // namespace quorl
