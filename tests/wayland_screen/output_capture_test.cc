// The output's pixels through screencopy in the private sway session: a window's colour shows at
// its content, the rest is the desktop's.

#include "platform/wayland/screen/output_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <variant>

#include "../fixtures/color_window.h"
#include "../fixtures/wayland_app.h"
#include "platform/wayland/base/wayland_connection.h"
#include "platform/wayland/screen/visible_parts.h"

namespace quorl {
namespace {

uint32_t at(const OutputPixels& pixels, double x, double y) {
  return pixels.words[static_cast<size_t>(y) * pixels.width + static_cast<size_t>(x)] & 0xFFFFFF;
}

// The output's pixels once every window is drawn in its place: captures until the pixel at a
// point of each window's content shows its colour (a window is listed before it has drawn itself,
// and may move once it has its size), or 10 seconds pass. Answers the windows as they were then.
struct Settled {
  OutputPixels pixels;
  std::vector<SwayWindow> windows;
};
Settled captureSettled(OutputCapture& capture, SwayCompositor& sway, const std::map<pid_t, uint32_t>& colors) {
  Settled settled;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    settled.windows = sway.windows();
    Outcome<OutputPixels> taken = capture.capture(Point{0, 0});
    if (!std::holds_alternative<OutputPixels>(taken)) {
      ADD_FAILURE() << std::get<PlatformError>(taken).message;
      return settled;
    }
    settled.pixels = std::get<OutputPixels>(std::move(taken));
    bool drawn = settled.windows == sway.windows() && settled.windows.size() == colors.size();
    for (const SwayWindow& window : settled.windows) {
      const auto color = colors.find(window.pid.value_or(0));
      drawn = drawn && color != colors.end() &&
              at(settled.pixels, window.content.maxX() - 2, window.content.maxY() - 2) == color->second;
    }
    if (drawn || std::chrono::steady_clock::now() > deadline) return settled;
  }
}

class OutputCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(connection && sway && capture); }

  std::unique_ptr<WaylandConnection> connection = WaylandConnection::open();
  std::unique_ptr<SwayCompositor> sway = SwayCompositor::open();
  std::unique_ptr<OutputCapture> capture = connection ? OutputCapture::create(*connection) : nullptr;
};

TEST_F(OutputCaptureTest, WholeOutputWithTheWindowsOnIt) {
  const WaylandApp red(colorWindow({"--title", "red", "--color", "#ff0000", "--geometry", "300x200+0+0"}));

  const Settled settled = captureSettled(*capture, *sway, {{red.pid(), 0xFF0000}});
  ASSERT_EQ(settled.windows.size(), 1u);
  const Rect content = settled.windows[0].content;
  const OutputPixels& pixels = settled.pixels;
  EXPECT_EQ(pixels.width, 1280);
  EXPECT_EQ(pixels.height, 800);
  EXPECT_EQ(at(pixels, content.x + 1, content.y + 1), 0xFF0000u);
  EXPECT_EQ(at(pixels, content.maxX() - 1, content.maxY() - 1), 0xFF0000u);
  EXPECT_NE(at(pixels, content.x - 5, content.y + 1), 0xFF0000u);

  const Outcome<OutputPixels> nowhere = capture->capture(Point{5000, 0});
  ASSERT_TRUE(std::holds_alternative<PlatformError>(nowhere));
}

// An allowed window partly covered by another application's: only the uncovered part of its
// content is kept, the other window, its title bar and the desktop are black.
TEST_F(OutputCaptureTest, KeepsOnlyTheVisiblePartsOfAllowedWindows) {
  const WaylandApp allowed(colorWindow({"--title", "allowed", "--color", "#ff0000", "--geometry", "400x300+0+0"}));
  const WaylandApp covering(colorWindow({"--title", "covering", "--color", "#0000ff", "--geometry", "200x100+0+0"}));

  Settled settled = captureSettled(*capture, *sway, {{allowed.pid(), 0xFF0000}, {covering.pid(), 0x0000FF}});
  std::vector<StackedWindow> stack;
  for (const SwayWindow& window : settled.windows) stack.push_back({window.content, window.frame, window.pid == allowed.pid()});
  ASSERT_EQ(stack.size(), 2u);
  const Rect blue = stack[0].content;
  const Rect red = stack[1].content;
  OutputPixels& pixels = settled.pixels;
  ASSERT_EQ(at(pixels, blue.center().x, blue.center().y), 0x0000FFu);
  const Rect screen{0, 0, 1280, 800};
  keepOnly(pixels, screen, allowedVisibleParts(stack, screen));

  EXPECT_EQ(at(pixels, red.x + 1, red.y + 1), 0xFF0000u);
  EXPECT_EQ(at(pixels, red.maxX() - 1, red.maxY() - 1), 0xFF0000u);
  EXPECT_EQ(at(pixels, blue.center().x, blue.center().y), 0u);
  // The covering window's title bar lies over the allowed window's content.
  EXPECT_EQ(at(pixels, blue.center().x, stack[0].frame.y + 2), 0u);
  EXPECT_EQ(at(pixels, red.x - 3, red.y + 1), 0u);
  EXPECT_EQ(at(pixels, 5, 5), 0u);
  size_t blueLeft = 0;
  for (const uint32_t word : pixels.words) blueLeft += (word & 0xFFFFFF) == 0x0000FF;
  EXPECT_EQ(blueLeft, 0u);
}

}  // namespace
}  // namespace quorl
