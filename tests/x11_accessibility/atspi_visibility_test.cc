#include "platform/linux/accessibility/atspi_visibility.h"

#include <gtest/gtest.h>

#include "platform/linux/accessibility/atspi_roles.h"
#include "platform/linux/accessibility/atspi_text.h"

namespace quorl {
namespace {

namespace r = atspi_role;
namespace s = atspi_state;

constexpr uint64_t shown = s::showing | s::visible;
constexpr Rect window{100, 100, 800, 600};

struct ScreenCase {
  const char* label;
  uint32_t role;
  uint64_t states;
  std::optional<Rect> extents;
  bool expected;
};

class OnScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(OnScreen, ListsWhatAPersonCanSee) {
  const ScreenCase& c = GetParam();
  EXPECT_EQ(isOnScreen(c.role, c.states, c.extents, window), c.expected);
}

const ScreenCase screenCases[] = {
    {"inside", r::pushButton, shown, Rect{120, 120, 80, 30}, true},
    {"partly_inside", r::pushButton, shown, Rect{850, 120, 80, 30}, true},
    {"without_extents", r::pushButton, shown, std::nullopt, true},
    // Firefox's toolbars and sections without a box of their own.
    {"extents_that_say_nothing", r::toolBar, shown, Rect{-1, -1, -1, -1}, true},
    {"not_showing", r::menuBar, s::visible, Rect{120, 120, 80, 30}, false},
    {"not_visible", r::pushButton, s::showing, Rect{120, 120, 80, 30}, false},
    // GTK 4's closed info bars.
    {"zero_size", r::pushButton, shown, Rect{120, 120, 0, 0}, false},
    // GTK 3's and LibreOffice's closed menu items.
    {"parked_far_away", r::menuItem, shown, Rect{-2147483648.0, -2147483648.0, 1, 1}, false},
    {"scrolled_below", r::pushButton, shown, Rect{120, 900, 80, 30}, false},
    {"touching_the_edge", r::pushButton, shown, Rect{120, 700, 80, 30}, false},
    // A menu opens in a window of its own, beyond its parent's.
    {"open_menu_outside_its_window", r::menu, shown, Rect{120, 710, 200, 300}, true},
};

INSTANTIATE_TEST_SUITE_P(Visibility, OnScreen, testing::ValuesIn(screenCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(AreaForChildren, IsTheWindowCutByEveryScrollingAncestor) {
  const Rect pane{100, 150, 800, 400};
  EXPECT_EQ(areaForChildren(r::frame, true, window, std::nullopt), window);
  EXPECT_EQ(areaForChildren(r::scrollPane, false, pane, window), pane);
  EXPECT_EQ(areaForChildren(r::documentWeb, false, Rect{0, 120, 1280, 2000}, pane), (Rect{100, 150, 800, 400}));
  EXPECT_EQ(areaForChildren(r::pushButton, false, Rect{0, 0, 10, 10}, pane), pane) << "only scrolling elements clip";
  EXPECT_EQ(areaForChildren(r::scrollPane, false, Rect{-1, -1, -1, -1}, pane), pane);
  EXPECT_EQ(areaForChildren(r::menu, false, Rect{0, 0, 10, 10}, pane), std::nullopt) << "menus open outside";
  EXPECT_EQ(areaForChildren(r::scrollPane, false, Rect{2000, 2000, 10, 10}, pane), (Rect{2000, 2000, 0, 0}));
}

TEST(EmbeddedObjects, AreReplacedByTheTextOfTheirChildrenAndNeverShown) {
  const std::string object = "\xEF\xBF\xBC";
  EXPECT_EQ(withObjectsReplaced("Second has a " + object + " inside.", {"link"}), "Second has a link inside.");
  EXPECT_EQ(withObjectsReplaced(object + object, {"a", "b"}), "ab");
  EXPECT_EQ(withObjectsReplaced("Name " + object, {"", "spare"}), "Name ") << "a count that differs drops them";
  EXPECT_EQ(withObjectsReplaced("plain", {}), "plain");
  EXPECT_TRUE(hasOwnText("Status: idle"));
  EXPECT_TRUE(hasOwnText(object + " x"));
  EXPECT_FALSE(hasOwnText(object + " \n" + object));
  EXPECT_FALSE(hasOwnText(""));
}

}  // namespace
}  // namespace quorl
