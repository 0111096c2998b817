#pragma once

// AT-SPI's roles and states in the attribute vocabulary the rest of the code speaks: the one
// table from an AT-SPI role (with the few facts of its element that decide between two AX roles)
// to an "AX…" role and subrole.

#include <atspi/atspi-constants.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorl {

// AT-SPI's role numbers, under the names the code uses (AtspiRole; the numbers are part of the
// protocol, so an application built against another at-spi2-core version sends the same ones).
namespace atspi_role {
inline constexpr uint32_t animation = ATSPI_ROLE_ANIMATION, checkBox = ATSPI_ROLE_CHECK_BOX,
                          checkMenuItem = ATSPI_ROLE_CHECK_MENU_ITEM, columnHeader = ATSPI_ROLE_COLUMN_HEADER,
                          comboBox = ATSPI_ROLE_COMBO_BOX, dialog = ATSPI_ROLE_DIALOG,
                          fileChooser = ATSPI_ROLE_FILE_CHOOSER, frame = ATSPI_ROLE_FRAME, icon = ATSPI_ROLE_ICON,
                          image = ATSPI_ROLE_IMAGE, label = ATSPI_ROLE_LABEL, list = ATSPI_ROLE_LIST,
                          listItem = ATSPI_ROLE_LIST_ITEM, menu = ATSPI_ROLE_MENU, menuBar = ATSPI_ROLE_MENU_BAR,
                          menuItem = ATSPI_ROLE_MENU_ITEM, pageTab = ATSPI_ROLE_PAGE_TAB,
                          pageTabList = ATSPI_ROLE_PAGE_TAB_LIST, passwordText = ATSPI_ROLE_PASSWORD_TEXT,
                          popupMenu = ATSPI_ROLE_POPUP_MENU, progressBar = ATSPI_ROLE_PROGRESS_BAR,
                          pushButton = ATSPI_ROLE_PUSH_BUTTON, radioButton = ATSPI_ROLE_RADIO_BUTTON,
                          radioMenuItem = ATSPI_ROLE_RADIO_MENU_ITEM, scrollBar = ATSPI_ROLE_SCROLL_BAR,
                          scrollPane = ATSPI_ROLE_SCROLL_PANE, separator = ATSPI_ROLE_SEPARATOR,
                          slider = ATSPI_ROLE_SLIDER, spinButton = ATSPI_ROLE_SPIN_BUTTON,
                          splitPane = ATSPI_ROLE_SPLIT_PANE, table = ATSPI_ROLE_TABLE,
                          tableCell = ATSPI_ROLE_TABLE_CELL, tableColumnHeader = ATSPI_ROLE_TABLE_COLUMN_HEADER,
                          tearoffMenuItem = ATSPI_ROLE_TEAROFF_MENU_ITEM, text = ATSPI_ROLE_TEXT,
                          toggleButton = ATSPI_ROLE_TOGGLE_BUTTON, toolBar = ATSPI_ROLE_TOOL_BAR,
                          tree = ATSPI_ROLE_TREE, treeTable = ATSPI_ROLE_TREE_TABLE, window = ATSPI_ROLE_WINDOW,
                          application = ATSPI_ROLE_APPLICATION, entry = ATSPI_ROLE_ENTRY,
                          heading = ATSPI_ROLE_HEADING, link = ATSPI_ROLE_LINK, tableRow = ATSPI_ROLE_TABLE_ROW,
                          treeItem = ATSPI_ROLE_TREE_ITEM, documentWeb = ATSPI_ROLE_DOCUMENT_WEB,
                          listBox = ATSPI_ROLE_LIST_BOX, levelBar = ATSPI_ROLE_LEVEL_BAR,
                          staticText = ATSPI_ROLE_STATIC, pushButtonMenu = ATSPI_ROLE_PUSH_BUTTON_MENU;
#if ATSPI_ROLE_COUNT > 130
inline constexpr uint32_t switchRole = ATSPI_ROLE_SWITCH;
#else
// at-spi2-core 2.50 added the switch role as the next number after the push button menu; GTK 4
// sends it while Debian 12's at-spi2-core (2.46) does not name it yet.
inline constexpr uint32_t switchRole = ATSPI_ROLE_PUSH_BUTTON_MENU + 1;
#endif
// Containers of documents and the pieces of text inside them.
inline constexpr uint32_t internalFrame = ATSPI_ROLE_INTERNAL_FRAME, viewport = ATSPI_ROLE_VIEWPORT,
                          paragraph = ATSPI_ROLE_PARAGRAPH, caption = ATSPI_ROLE_CAPTION,
                          documentFrame = ATSPI_ROLE_DOCUMENT_FRAME, section = ATSPI_ROLE_SECTION,
                          documentText = ATSPI_ROLE_DOCUMENT_TEXT, blockQuote = ATSPI_ROLE_BLOCK_QUOTE;
}

// AT-SPI state bits (AtspiStateType: bit n of the 64-bit set GetState answers as two words).
namespace atspi_state {
inline constexpr uint64_t bit(AtspiStateType n) { return uint64_t{1} << n; }
inline constexpr uint64_t active = bit(ATSPI_STATE_ACTIVE), checked = bit(ATSPI_STATE_CHECKED),
                          editable = bit(ATSPI_STATE_EDITABLE), enabled = bit(ATSPI_STATE_ENABLED),
                          expandable = bit(ATSPI_STATE_EXPANDABLE), expanded = bit(ATSPI_STATE_EXPANDED),
                          focused = bit(ATSPI_STATE_FOCUSED), multiLine = bit(ATSPI_STATE_MULTI_LINE),
                          pressed = bit(ATSPI_STATE_PRESSED), selected = bit(ATSPI_STATE_SELECTED),
                          sensitive = bit(ATSPI_STATE_SENSITIVE), showing = bit(ATSPI_STATE_SHOWING),
                          visible = bit(ATSPI_STATE_VISIBLE), managesDescendants = bit(ATSPI_STATE_MANAGES_DESCENDANTS);
}

// Whether an element's states say it is enabled. GTK 4 (4.8) sets "sensitive" and never
// "enabled"; GTK 3, Qt, Firefox, Chromium and LibreOffice set both or neither.
inline bool isEnabled(uint64_t states) { return (states & (atspi_state::enabled | atspi_state::sensitive)) != 0; }

// What decides an element's AX role.
struct RoleFacts {
  uint32_t role = 0;
  uint64_t states = 0;
  // The element is a child of its application's root: a top-level window whatever its role.
  bool topLevel = false;
  // The parent's AT-SPI role, where `needsParentRole` says the role depends on it.
  std::optional<uint32_t> parentRole{};
  // A combo box whose entry the user can type into (GTK 3 keeps the entry as a child).
  bool editableEntry = false;
  // A label that holds the control it names, which tells its text (Firefox's `<label>` around a
  // check box): a box around the control, not a second piece of text.
  bool namesItsControl = false;
  // The element's text holds more than embedded objects, where `textDecidesRole` says it counts.
  bool ownText = false;
};

struct AXRole {
  std::string_view role;
  std::optional<std::string_view> subrole;
  friend bool operator==(const AXRole&, const AXRole&) = default;
};

// The AX role and subrole of an element. Roles the outline does not print become "AXGroup".
AXRole axRole(const RoleFacts& facts);

// Whether an element with this AT-SPI role is a plain piece of text (a label, a static text).
bool isTextPiece(uint32_t role);

// Whether the AX role of an element with this AT-SPI role depends on its parent's role.
bool needsParentRole(uint32_t role);

// Whether an element with this AT-SPI role is a piece of text or a box around others depends on
// its text: the sections of web pages.
bool textDecidesRole(uint32_t role);

// Roles whose "AXValue" is text read through the Text interface.
bool isTextValueRole(std::string_view axRole);
// Roles whose "AXValue" is the current value of the Value interface.
bool isNumericValueRole(std::string_view axRole);
// Roles whose "AXValue" is 1 or 0 for their checked state.
bool isCheckedValueRole(std::string_view axRole);
// Roles that may carry a placeholder text.
bool isPlaceholderRole(std::string_view axRole);
// Roles whose "AXVisibleRows" ("AXTable", "AXOutline") or "AXVisibleChildren" ("AXList") answer.
std::optional<std::string_view> visibleListAttribute(std::string_view axRole);

}  // namespace quorl
