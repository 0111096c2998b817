// The output's pixels through screencopy in the private sway session: a window's colour shows at
// its content, the rest is the desktop's.

#include "platform/wayland/screen/output_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <variant>

#include "../fixtures/color_window.h"
#include "../fixtures/wayland_app.h"
#include "platform/wayland/base/wayland_connection.h"

namespace quorl {
namespace {

uint32_t at(const OutputPixels& pixels, double x, double y) {
  return pixels.words[static_cast<size_t>(y) * pixels.width + static_cast<size_t>(x)] & 0xFFFFFF;
}

TEST(OutputCapture, WholeOutputWithTheWindowsOnIt) {
  std::unique_ptr<WaylandConnection> connection = WaylandConnection::open();
  ASSERT_TRUE(connection);
  std::unique_ptr<OutputCapture> capture = OutputCapture::create(*connection);
  ASSERT_TRUE(capture);
  const WaylandApp red(colorWindow({"--title", "red", "--color", "#ff0000", "--geometry", "300x200+0+0"}));
  const Rect content = red.window().content;

  // The window is listed before it has drawn itself.
  OutputPixels pixels;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    Outcome<OutputPixels> taken = capture->capture(Point{0, 0});
    ASSERT_TRUE(std::holds_alternative<OutputPixels>(taken)) << std::get<PlatformError>(taken).message;
    pixels = std::get<OutputPixels>(std::move(taken));
  } while (at(pixels, content.x + 1, content.y + 1) != 0xFF0000u && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(pixels.width, 1280);
  EXPECT_EQ(pixels.height, 800);
  EXPECT_EQ(at(pixels, content.x + 1, content.y + 1), 0xFF0000u);
  EXPECT_EQ(at(pixels, content.maxX() - 1, content.maxY() - 1), 0xFF0000u);
  EXPECT_NE(at(pixels, content.x - 5, content.y + 1), 0xFF0000u);

  const Outcome<OutputPixels> nowhere = capture->capture(Point{5000, 0});
  ASSERT_TRUE(std::holds_alternative<PlatformError>(nowhere));
}

}  // namespace
}  // namespace quorl
