#pragma once

// AT-SPI's roles and states in the attribute vocabulary the rest of the code speaks: the one
// table from an AT-SPI role (with the few facts of its element that decide between two AX roles)
// to an "AX…" role and subrole.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorl {

// AT-SPI role numbers (AtspiRole of at-spi2-core 2.46; the numbers are part of the protocol).
namespace atspi_role {
inline constexpr uint32_t animation = 3, checkBox = 7, checkMenuItem = 8, columnHeader = 10,
                          comboBox = 11, dialog = 16, fileChooser = 19, frame = 23, icon = 26, image = 27,
                          label = 29, list = 31, listItem = 32, menu = 33, menuBar = 34, menuItem = 35,
                          pageTab = 37, pageTabList = 38, passwordText = 40, popupMenu = 41, progressBar = 42,
                          pushButton = 43, radioButton = 44, radioMenuItem = 45, scrollBar = 48,
                          scrollPane = 49, separator = 50, slider = 51, spinButton = 52, splitPane = 53,
                          table = 55, tableCell = 56, tableColumnHeader = 57,
                          tearoffMenuItem = 59, text = 61, toggleButton = 62, toolBar = 63, tree = 65,
                          treeTable = 66, window = 69, application = 75, entry = 79, heading = 83, link = 88,
                          tableRow = 90, treeItem = 91, documentWeb = 95, listBox = 98, levelBar = 103,
                          staticText = 116, pushButtonMenu = 129, switchRole = 130;
// Containers of documents and the pieces of text inside them.
inline constexpr uint32_t internalFrame = 28, viewport = 68, paragraph = 73, caption = 81, documentFrame = 82,
                          section = 85, documentText = 94, blockQuote = 105;
}

// AT-SPI state bits (AtspiStateType: bit n of the 64-bit set GetState answers as two words).
namespace atspi_state {
inline constexpr uint64_t bit(int n) { return uint64_t{1} << n; }
inline constexpr uint64_t active = bit(1), checked = bit(4), editable = bit(7), enabled = bit(8),
                          expandable = bit(9), expanded = bit(10), focused = bit(12), multiLine = bit(17),
                          pressed = bit(20), selected = bit(23), sensitive = bit(24), showing = bit(25),
                          visible = bit(30), managesDescendants = bit(31);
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
