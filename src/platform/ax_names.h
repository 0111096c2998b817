#pragma once

// The accessibility vocabulary the port speaks: the names of attributes, actions and roles that
// the core asks for and both backends answer. Every use names them here, so that a misspelt name
// is a compile error instead of an attribute that silently reads absent.

#include <string_view>

namespace quorl {

namespace ax_attribute {
inline constexpr std::string_view role = "AXRole", subrole = "AXSubrole", title = "AXTitle",
                                  description = "AXDescription", value = "AXValue",
                                  placeholderValue = "AXPlaceholderValue", enabled = "AXEnabled",
                                  focused = "AXFocused", selected = "AXSelected", expanded = "AXExpanded";
// Relations: elements and lists of elements.
inline constexpr std::string_view parent = "AXParent", children = "AXChildren", visibleRows = "AXVisibleRows",
                                  visibleChildren = "AXVisibleChildren", window = "AXWindow";
inline constexpr std::string_view position = "AXPosition", size = "AXSize";
// Of applications and of the system-wide element.
inline constexpr std::string_view windows = "AXWindows", mainWindow = "AXMainWindow",
                                  focusedWindow = "AXFocusedWindow", focusedUIElement = "AXFocusedUIElement",
                                  focusedApplication = "AXFocusedApplication", frontmost = "AXFrontmost",
                                  hidden = "AXHidden";
}  // namespace ax_attribute

namespace ax_action {
inline constexpr std::string_view press = "AXPress", raise = "AXRaise", scrollToVisible = "AXScrollToVisible";
}  // namespace ax_action

// Roles and subroles in one list: a few names are either (a scene may give "AXSwitch" as a role,
// or as the subrole of a check box).
namespace ax_role {
inline constexpr std::string_view systemWide = "AXSystemWide", application = "AXApplication",
                                  window = "AXWindow", sheet = "AXSheet", drawer = "AXDrawer",
                                  popover = "AXPopover", unknown = "AXUnknown";
// Controls.
inline constexpr std::string_view button = "AXButton", link = "AXLink", checkBox = "AXCheckBox",
                                  radioButton = "AXRadioButton", popUpButton = "AXPopUpButton",
                                  menuButton = "AXMenuButton", menuBar = "AXMenuBar", menuBarItem = "AXMenuBarItem",
                                  menu = "AXMenu", menuItem = "AXMenuItem", textField = "AXTextField",
                                  textArea = "AXTextArea", comboBox = "AXComboBox", slider = "AXSlider",
                                  incrementor = "AXIncrementor", stepper = "AXStepper",
                                  disclosureTriangle = "AXDisclosureTriangle", colorWell = "AXColorWell",
                                  segmentedControl = "AXSegmentedControl", dateField = "AXDateField",
                                  timeField = "AXTimeField", dockItem = "AXDockItem";
// Containers, text and decoration.
inline constexpr std::string_view group = "AXGroup", toolbar = "AXToolbar", tabGroup = "AXTabGroup",
                                  list = "AXList", table = "AXTable", outline = "AXOutline", row = "AXRow",
                                  cell = "AXCell", browser = "AXBrowser", webArea = "AXWebArea",
                                  scrollArea = "AXScrollArea", staticText = "AXStaticText", heading = "AXHeading",
                                  image = "AXImage", progressIndicator = "AXProgressIndicator",
                                  busyIndicator = "AXBusyIndicator", levelIndicator = "AXLevelIndicator",
                                  scrollBar = "AXScrollBar", valueIndicator = "AXValueIndicator",
                                  growArea = "AXGrowArea", splitter = "AXSplitter", ruler = "AXRuler",
                                  rulerMarker = "AXRulerMarker", matte = "AXMatte";
// Subroles.
inline constexpr std::string_view standardWindow = "AXStandardWindow", secureTextField = "AXSecureTextField",
                                  searchField = "AXSearchField", switchControl = "AXSwitch", toggle = "AXToggle",
                                  tabButton = "AXTabButton", outlineRow = "AXOutlineRow";
}  // namespace ax_role

}  // namespace quorl
