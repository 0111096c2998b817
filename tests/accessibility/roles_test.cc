#include "accessibility/roles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorl {
namespace {

struct VocabularyCase {
  std::string role;
  std::optional<std::string> subrole;
  std::optional<std::string_view> words;
  std::optional<std::string_view> kind;
};

TEST(RoleVocabulary, WordsAndKindFollowRoleAndSubrole) {
  const VocabularyCase cases[] = {
      {"AXButton", std::nullopt, "button", "button"},
      {"AXButton", "AXSwitch", "button", "button"},  // subrole rules belong to their own roles
      {"AXCheckBox", std::nullopt, "checkbox", "toggle"},
      {"AXCheckBox", "AXSwitch", "switch", "toggle"},
      {"AXCheckBox", "AXToggle", "switch", "toggle"},
      {"AXCheckBox", "AXOther", "checkbox", "toggle"},
      {"AXRadioButton", "AXTabButton", "tab", "tab"},
      {"AXRadioButton", std::nullopt, "radio", "toggle"},
      {"AXTextField", "AXSecureTextField", "password field", "text_field"},
      {"AXTextField", "AXSearchField", "search field", "text_field"},
      {"AXTextField", std::nullopt, "text field", "text_field"},
      {"AXSearchField", std::nullopt, "search field", "text_field"},
      {"AXRow", "AXOutlineRow", "outline row", "row"},
      {"AXRow", "AXTableRow", "row", "row"},
      {"AXCell", std::nullopt, "cell", "row"},
      {"AXPopUpButton", std::nullopt, "pop-up button", "menu_opener"},
      {"AXMenuBarItem", std::nullopt, "menu", "menu_opener"},
      {"AXMenuItem", std::nullopt, "menu item", "menu_item"},
      {"AXDisclosureTriangle", std::nullopt, "disclosure", "toggle"},
      {"AXTimeField", std::nullopt, "date field", "other"},
      {"AXDockItem", std::nullopt, std::nullopt, "other"},
      {"AXStaticText", std::nullopt, "text", std::nullopt},
      {"AXMenu", std::nullopt, "menu list", std::nullopt},
      {"AXBusyIndicator", std::nullopt, "progress", std::nullopt},
      {"AXGroup", std::nullopt, std::nullopt, std::nullopt},
      {"AXWindow", std::nullopt, std::nullopt, std::nullopt},
      {"axbutton", std::nullopt, std::nullopt, std::nullopt},  // exact, case-sensitive names
  };
  for (const VocabularyCase& c : cases) {
    const AXNode node{.role = c.role, .subrole = c.subrole};
    EXPECT_EQ(roleWords(node), c.words) << c.role << " " << c.subrole.value_or("-");
    EXPECT_EQ(controlKind(c.role, c.subrole), c.kind) << c.role << " " << c.subrole.value_or("-");
  }
}

struct ClassifyCase {
  std::vector<RoleInfo> chain;
  std::string_view kind;
};

RoleInfo role(std::string name, std::optional<std::string> subrole = std::nullopt) {
  return RoleInfo{std::move(name), std::move(subrole)};
}

TEST(Classify, NearestKindedEntryUpToABoundary) {
  const std::vector<RoleInfo> sixGroups(6, role("AXGroup"));
  auto withButtonAt = [&](std::size_t index) {
    std::vector<RoleInfo> chain{role("AXStaticText")};
    chain.insert(chain.end(), sixGroups.begin(), sixGroups.begin() + static_cast<std::ptrdiff_t>(index - 1));
    chain.push_back(role("AXButton"));
    return chain;
  };
  const ClassifyCase cases[] = {
      {{}, "other"},
      {{role("AXStaticText"), role("AXButton")}, "button"},
      {{role("AXStaticText"), role("AXWebArea"), role("AXButton")}, "other"},
      {{role("AXWindow")}, "other"},                      // the element's own role is no boundary
      {{role("AXWebArea"), role("AXLink")}, "link"},
      {{role("AXRadioButton", "AXTabButton"), role("AXTabGroup")}, "tab"},
      {{role("AXStaticText"), role("AXGroup"), role("AXRow", "AXOutlineRow")}, "row"},
      {{role("AXImage"), role("AXScrollArea"), role("AXCell")}, "other"},
      {withButtonAt(6), "button"},                        // the sixth ancestor is the last looked at
      {withButtonAt(7), "other"},
  };
  for (const ClassifyCase& c : cases) {
    EXPECT_EQ(classify(c.chain), c.kind) << (c.chain.empty() ? "(empty)" : c.chain.front().role) << " of "
                                         << c.chain.size();
  }
}

TEST(SecureField, IsTheSubroleWhateverTheRole) {
  EXPECT_TRUE(isSecureField("AXTextField", "AXSecureTextField"));
  EXPECT_TRUE(isSecureField("AXStaticText", "AXSecureTextField"));
  EXPECT_FALSE(isSecureField("AXTextField", std::nullopt));
  EXPECT_FALSE(isSecureField("AXSecureTextField", "AXSearchField"));
}

struct NameCase {
  AXNode node;
  std::string name;
};

TEST(DisplayName, TitleThenDescriptionThenTextValue) {
  const std::string longValue(600, 'v');
  const NameCase cases[] = {
      {{.role = "AXButton", .title = "Save", .description = "Stores the file"}, "Save"},
      {{.role = "AXButton", .title = " \n ", .description = "Stores\tthe file"}, "Stores the file"},
      {{.role = "AXButton", .title = "", .description = "", .value = "Save"}, ""},
      {{.role = "AXStaticText", .value = "  File\nname: "}, "File name:"},
      {{.role = "AXHeading", .title = "", .value = "Chapter"}, "Chapter"},
      {{.role = "AXTextField", .value = "typed"}, ""},
      {{.role = "AXStaticText", .value = longValue}, std::string(499, 'v') + "…"},
      {{.role = "AXStaticText", .title = longValue}, std::string(199, 'v') + "…"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(displayName(c.node), c.name) << c.node.role;
}

}  // namespace
}  // namespace quorl
