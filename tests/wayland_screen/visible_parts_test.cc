// What a screenshot may draw of the allowed windows, from the stacking order: their content less
// every window in front, frames and title bars included, within the screen.

#include "platform/wayland/screen/visible_parts.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

double area(const std::vector<Rect>& parts) {
  double total = 0;
  for (const Rect& part : parts) total += part.width * part.height;
  return total;
}

bool covers(const std::vector<Rect>& parts, Point point) {
  for (const Rect& part : parts) {
    if (part.contains(point)) return true;
  }
  return false;
}

const Rect screen{0, 0, 1280, 800};

TEST(VisibleParts, CoveredPartsOfAllowedWindowsAreLeftOut) {
  const StackedWindow other{Rect{100, 125, 200, 100}, Rect{98, 100, 204, 127}, false};
  const StackedWindow allowed{Rect{50, 50, 400, 300}, Rect{48, 25, 404, 327}, true};
  const std::vector<Rect> parts = allowedVisibleParts({other, allowed}, screen);
  EXPECT_DOUBLE_EQ(area(parts), 400.0 * 300 - 204.0 * 127);
  EXPECT_TRUE(covers(parts, Point{50, 50}));
  EXPECT_TRUE(covers(parts, Point{449, 349}));
  // The other window's title bar and border cover too.
  EXPECT_FALSE(covers(parts, Point{150, 105}));
  EXPECT_FALSE(covers(parts, Point{99, 150}));
  EXPECT_FALSE(covers(parts, Point{150, 150}));
}

TEST(VisibleParts, CasesOfOrderAndPlace) {
  const StackedWindow front{Rect{0, 0, 100, 100}, Rect{0, 0, 100, 100}, true};
  const StackedWindow behind{Rect{50, 50, 100, 100}, Rect{50, 50, 100, 100}, true};
  const StackedWindow offScreen{Rect{1200, 700, 200, 200}, Rect{1200, 700, 200, 200}, true};
  const StackedWindow hiddenOther{Rect{0, 0, 100, 100}, Rect{0, 0, 100, 100}, false};
  struct Case {
    const char* name;
    std::vector<StackedWindow> frontToBack;
    double area;
  };
  const Case cases[] = {
      {"two allowed overlapping: both drawn, once", {front, behind}, 10000 + 10000 - 2500},
      {"an allowed window behind another allowed keeps its uncovered part", {behind, front}, 10000 + 10000 - 2500},
      {"clipped to the screen", {offScreen}, 80 * 100},
      {"an other window behind an allowed one takes nothing", {front, hiddenOther}, 10000},
      {"an allowed window wholly under another gives nothing", {hiddenOther, front}, 0},
      {"nothing allowed", {hiddenOther}, 0},
  };
  for (const Case& c : cases) {
    const std::vector<Rect> parts = allowedVisibleParts(c.frontToBack, screen);
    EXPECT_DOUBLE_EQ(area(parts), c.area) << c.name;
    for (size_t i = 0; i < parts.size(); ++i) {
      for (size_t j = i + 1; j < parts.size(); ++j) EXPECT_EQ(parts[i].overlap(parts[j]), 0) << c.name;
    }
  }
}

}  // namespace
}  // namespace quorl
