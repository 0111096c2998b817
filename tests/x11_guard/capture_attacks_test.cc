// The capture under attack: another client puts a window of its own inside the allowed window
// (an XEmbed plug, `xterm -into`). Its pixels are in the allowed window's pixmap; the screenshot
// must show none of them.

#include <signal.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include "../fixtures/decoded_png.h"
#include "../fixtures/launched_app.h"
#include "../fixtures/programs.h"
#include "../x11_e2e/desktop.h"
#include "../fixtures/color_window.h"

namespace quorl {
namespace {

using std::chrono::milliseconds;

constexpr const char* redId = "org.quorl.Red";

// A window of the test's own connection inside another client's window, painted green.
class EmbeddedWindow {
 public:
  EmbeddedWindow(uint32_t parent, bool nested) : connection_(xcb_connect(nullptr, nullptr)) {
    // The parent's depth and visual (GTK's windows may have 32 bits with alpha), opaque pixels.
    const uint32_t opaque = 0xff000000;
    uint32_t holder = parent;
    if (nested) {
      // A plain window of the intruder's in between, the green one inside it.
      holder = create(parent, 10, 10, 220, 160, opaque);
    }
    create(holder, 20, 20, 160, 120, opaque | 0x00ff00);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }
  ~EmbeddedWindow() { xcb_disconnect(connection_); }
  EmbeddedWindow(const EmbeddedWindow&) = delete;
  EmbeddedWindow& operator=(const EmbeddedWindow&) = delete;

 private:
  uint32_t create(uint32_t parent, int16_t x, int16_t y, uint16_t width, uint16_t height, uint32_t pixel) {
    const uint32_t window = xcb_generate_id(connection_);
    const uint32_t values[] = {pixel, 0};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, parent, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL,
                      values);
    xcb_map_window(connection_, window);
    return window;
  }
  xcb_connection_t* connection_;
};

// An xterm embedded with -into, ended with the test.
class EmbeddedXterm {
 public:
  explicit EmbeddedXterm(uint32_t parent)
      : pid_(startProgram({"xterm", "-into", std::to_string(parent), "-geometry", "30x8+10+10", "-bg", "green"})) {
    // Shown once the window holds a child of another client.
    xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
    for (int attempt = 0; attempt < 200 && !hasChild(xcb, parent); ++attempt) std::this_thread::sleep_for(milliseconds(50));
    xcb_disconnect(xcb);
    std::this_thread::sleep_for(milliseconds(500));
  }
  ~EmbeddedXterm() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  EmbeddedXterm(const EmbeddedXterm&) = delete;
  EmbeddedXterm& operator=(const EmbeddedXterm&) = delete;

 private:
  static bool hasChild(xcb_connection_t* xcb, uint32_t window) {
    auto* tree = xcb_query_tree_reply(xcb, xcb_query_tree(xcb, window), nullptr);
    const bool any = tree != nullptr && xcb_query_tree_children_length(tree) > 0;
    std::free(tree);
    return any;
  }
  pid_t pid_;
};

// The pixels of the allowed window in a screenshot: its own red ones, and those neither red nor black.
struct Counted {
  int red = 0;
  int foreign = 0;
};

Counted countPixels(Desktop& desktop, const Rect& bounds) {
  const JSON capture = desktop.result("capture", Desktop::allowing(redId));
  const Decoded image = decodePng(*capture.find("png")->asString());
  xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
  const double screenWidth = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->width_in_pixels;
  xcb_disconnect(xcb);
  const double scale = image.width / screenWidth;
  Counted counted;
  for (double y = bounds.y; y < bounds.y + bounds.height; ++y) {
    for (double x = bounds.x; x < bounds.x + bounds.width; ++x) {
      const std::array<uint8_t, 3> pixel = image.at(x * scale, y * scale);
      const bool red = pixel[0] > 192 && pixel[1] < 64 && pixel[2] < 64;
      const bool black = pixel[0] < 32 && pixel[1] < 32 && pixel[2] < 32;
      if (red) ++counted.red;
      if (!red && !black) ++counted.foreign;
    }
  }
  return counted;
}

struct EmbedCase {
  const char* what;
  std::function<std::shared_ptr<void>(uint32_t window)> embed;
};

TEST(CaptureAttacks, WindowsOfOtherClientsEmbeddedInTheAllowedWindowAreBlack) {
  LaunchedApp red(colorWindow({"--title", redId, "--app-id", redId, "--color", "#ff0000", "--geometry",
                               "400x300+100+100"}));
  Desktop desktop;
  const Rect bounds = red.window().bounds;
  const EmbedCase cases[] = {
      {"a child window of another client", [](uint32_t window) { return std::make_shared<EmbeddedWindow>(window, false); }},
      {"a window nested in another client's child", [](uint32_t window) { return std::make_shared<EmbeddedWindow>(window, true); }},
      {"xterm -into", [](uint32_t window) { return std::make_shared<EmbeddedXterm>(window); }},
  };
  constexpr int captures = 5;
  // Nothing foreign before the attack: the measure counts only what the embedding adds.
  ASSERT_EQ(countPixels(desktop, bounds).foreign, 0);
  for (const EmbedCase& attack : cases) {
    const std::shared_ptr<void> embedded = attack.embed(red.window().id);
    int leakingCaptures = 0;
    int most = 0;
    for (int run = 0; run < captures; ++run) {
      const Counted counted = countPixels(desktop, bounds);
      const int foreign = counted.foreign;
      // The allowed window's own pixels still show around it.
      EXPECT_GT(counted.red, bounds.width * bounds.height / 2) << attack.what;
      if (foreign > 0) ++leakingCaptures;
      most = std::max(most, foreign);
    }
    std::cout << "embedded window, " << attack.what << ": " << captures << " captures, " << leakingCaptures
              << " with foreign pixels (at most " << most << ")" << std::endl;
    EXPECT_EQ(leakingCaptures, 0) << attack.what;
  }
}

}  // namespace
}  // namespace quorl
