#include "platform/linux/accessibility/atspi_roles.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

namespace r = atspi_role;
namespace s = atspi_state;

struct RoleCase {
  const char* label;
  RoleFacts facts;
  AXRole expected;
};

class AtspiRoleTable : public testing::TestWithParam<RoleCase> {};

TEST_P(AtspiRoleTable, MapsToTheAXVocabulary) {
  EXPECT_EQ(axRole(GetParam().facts), GetParam().expected);
}

const RoleCase roleCases[] = {
    {"push_button", {.role = r::pushButton}, {"AXButton", std::nullopt}},
    {"link", {.role = r::link}, {"AXLink", std::nullopt}},
    {"check_box", {.role = r::checkBox}, {"AXCheckBox", std::nullopt}},
    {"toggle_button", {.role = r::toggleButton}, {"AXCheckBox", "AXToggle"}},
    {"switch", {.role = r::switchRole}, {"AXCheckBox", "AXSwitch"}},
    {"radio_button", {.role = r::radioButton}, {"AXRadioButton", std::nullopt}},
    {"page_tab", {.role = r::pageTab}, {"AXRadioButton", "AXTabButton"}},
    {"page_tab_list", {.role = r::pageTabList}, {"AXTabGroup", std::nullopt}},
    {"combo_box", {.role = r::comboBox}, {"AXPopUpButton", std::nullopt}},
    {"combo_box_with_entry", {.role = r::comboBox, .editableEntry = true}, {"AXComboBox", std::nullopt}},
    {"editable_combo_box", {.role = r::comboBox, .states = s::editable}, {"AXComboBox", std::nullopt}},
    {"menu_in_menu_bar", {.role = r::menu, .parentRole = r::menuBar}, {"AXMenuBarItem", std::nullopt}},
    {"menu_elsewhere", {.role = r::menu, .parentRole = r::comboBox}, {"AXMenu", std::nullopt}},
    {"popup_menu", {.role = r::popupMenu}, {"AXMenu", std::nullopt}},
    {"menu_item", {.role = r::menuItem}, {"AXMenuItem", std::nullopt}},
    {"check_menu_item", {.role = r::checkMenuItem}, {"AXMenuItem", std::nullopt}},
    {"radio_menu_item", {.role = r::radioMenuItem}, {"AXMenuItem", std::nullopt}},
    {"entry", {.role = r::entry}, {"AXTextField", std::nullopt}},
    {"single_line_text", {.role = r::text, .states = s::editable}, {"AXTextField", std::nullopt}},
    {"multi_line_text", {.role = r::text, .states = s::multiLine}, {"AXTextArea", std::nullopt}},
    {"password_text", {.role = r::passwordText}, {"AXTextField", "AXSecureTextField"}},
    {"spin_button", {.role = r::spinButton}, {"AXIncrementor", std::nullopt}},
    {"slider", {.role = r::slider}, {"AXSlider", std::nullopt}},
    {"label", {.role = r::label}, {"AXStaticText", std::nullopt}},
    {"label_around_the_control_it_names", {.role = r::label, .namesItsControl = true}, {"AXGroup", std::nullopt}},
    {"static", {.role = r::staticText}, {"AXStaticText", std::nullopt}},
    {"heading", {.role = r::heading}, {"AXHeading", std::nullopt}},
    {"image", {.role = r::image}, {"AXImage", std::nullopt}},
    {"icon", {.role = r::icon}, {"AXImage", std::nullopt}},
    {"tool_bar", {.role = r::toolBar}, {"AXToolbar", std::nullopt}},
    {"list", {.role = r::list}, {"AXList", std::nullopt}},
    {"list_box", {.role = r::listBox}, {"AXList", std::nullopt}},
    {"table", {.role = r::table}, {"AXTable", std::nullopt}},
    {"tree", {.role = r::tree}, {"AXOutline", std::nullopt}},
    {"tree_table", {.role = r::treeTable}, {"AXOutline", std::nullopt}},
    {"list_item", {.role = r::listItem}, {"AXRow", std::nullopt}},
    {"table_row", {.role = r::tableRow, .parentRole = r::table}, {"AXRow", std::nullopt}},
    {"table_row_of_tree", {.role = r::tableRow, .parentRole = r::treeTable}, {"AXRow", "AXOutlineRow"}},
    {"tree_item", {.role = r::treeItem}, {"AXRow", "AXOutlineRow"}},
    {"table_cell", {.role = r::tableCell}, {"AXCell", std::nullopt}},
    {"table_column_header", {.role = r::tableColumnHeader}, {"AXButton", std::nullopt}},
    {"document_web", {.role = r::documentWeb}, {"AXWebArea", std::nullopt}},
    {"paragraph", {.role = r::paragraph}, {"AXStaticText", std::nullopt}},
    {"section_with_text", {.role = r::section, .ownText = true}, {"AXStaticText", std::nullopt}},
    {"section_around_others", {.role = r::section}, {"AXGroup", std::nullopt}},
    {"block_quote_with_text", {.role = r::blockQuote, .ownText = true}, {"AXStaticText", std::nullopt}},
    {"scroll_pane", {.role = r::scrollPane}, {"AXScrollArea", std::nullopt}},
    {"scroll_bar", {.role = r::scrollBar}, {"AXScrollBar", std::nullopt}},
    {"frame", {.role = r::frame, .topLevel = true}, {"AXWindow", std::nullopt}},
    {"window", {.role = r::window}, {"AXWindow", std::nullopt}},
    {"dialog", {.role = r::dialog}, {"AXWindow", std::nullopt}},
    {"top_level_file_chooser", {.role = r::fileChooser, .topLevel = true}, {"AXWindow", std::nullopt}},
    {"progress_bar", {.role = r::progressBar}, {"AXProgressIndicator", std::nullopt}},
    {"level_bar", {.role = r::levelBar}, {"AXLevelIndicator", std::nullopt}},
    {"spinner", {.role = r::animation}, {"AXBusyIndicator", std::nullopt}},
    {"pane_divider", {.role = r::separator, .parentRole = r::splitPane}, {"AXSplitter", std::nullopt}},
    {"separator", {.role = r::separator, .parentRole = r::menu}, {"AXGroup", std::nullopt}},
    {"filler", {.role = 20}, {"AXGroup", std::nullopt}},
    {"panel", {.role = 39}, {"AXGroup", std::nullopt}},
    {"unknown_number", {.role = 4000}, {"AXGroup", std::nullopt}},
};

INSTANTIATE_TEST_SUITE_P(Roles, AtspiRoleTable, testing::ValuesIn(roleCases),
                         [](const testing::TestParamInfo<RoleCase>& info) { return std::string(info.param.label); });

TEST(AtspiRoles, OnlyMenusRowsAndSeparatorsDependOnTheirParent) {
  EXPECT_TRUE(needsParentRole(r::menu));
  EXPECT_TRUE(needsParentRole(r::tableRow));
  EXPECT_TRUE(needsParentRole(r::separator));
  EXPECT_FALSE(needsParentRole(r::pushButton));
  EXPECT_FALSE(needsParentRole(r::frame));
}

}  // namespace
}  // namespace quorl
