// The compositor as the backend sees it through sway's IPC, in the private sway session: windows
// in stacking order with their content on the desktop, the output, focusing a window and the
// focus events that tell of it.

#include "platform/wayland/compositor/sway_compositor.h"

#include <gtest/gtest.h>

#include <memory>

#include "../fixtures/color_window.h"
#include "../fixtures/wayland_app.h"

namespace quorl {
namespace {

std::vector<int32_t> pidsFrontToBack(SwayCompositor& sway) {
  std::vector<int32_t> pids;
  for (const SwayWindow& window : sway.windows()) pids.push_back(window.pid.value_or(0));
  return pids;
}

TEST(SwayCompositor, OutputIsTheSessionsDisplay) {
  std::unique_ptr<SwayCompositor> sway = SwayCompositor::open();
  ASSERT_TRUE(sway);
  EXPECT_EQ(sway->displays(), (std::vector<RawDisplay>{{sway->displays().at(0).id, Rect{0, 0, 1280, 800}, DisplayMode{1280, 1280}}}));
}

TEST(SwayCompositor, WindowsStackAndFocusMovesWhenAsked) {
  std::unique_ptr<SwayCompositor> sway = SwayCompositor::open();
  std::unique_ptr<SwayFocusWatch> watch = SwayFocusWatch::open();
  ASSERT_TRUE(sway && watch);
  const WaylandApp lower(colorWindow({"--title", "lower", "--class", "Lower", "--geometry", "300x200+0+0"}));
  const WaylandApp upper(colorWindow({"--title", "upper", "--geometry", "200x100+0+0"}));

  EXPECT_EQ(pidsFrontToBack(*sway), (std::vector<int32_t>{upper.pid(), lower.pid()}));
  const std::optional<SwayWindow> focused = sway->focusedWindow();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->pid, upper.pid());
  EXPECT_EQ(focused->title, "upper");
  // Floating windows open centred on the output; the content is the surface's own size.
  EXPECT_EQ(focused->content, (Rect{540, 350, 200, 100}));
  EXPECT_EQ(sway->windows().at(1).appId, "lower");
  watch->focusMoves(0);

  ASSERT_TRUE(sway->focus(lower.window().conId));
  EXPECT_EQ(watch->focusMoves(5), std::vector<int64_t>{lower.window().conId});
  EXPECT_EQ(pidsFrontToBack(*sway), (std::vector<int32_t>{lower.pid(), upper.pid()}));
  EXPECT_EQ(sway->focusedWindow().value_or(SwayWindow{}).pid, lower.pid());
  EXPECT_FALSE(sway->focus(999999));
}

}  // namespace
}  // namespace quorl
