#include "platform/x11/screen/x11_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "../fixtures/launched_app.h"
#include "../fixtures/color_window.h"
#include "platform/x11/base/window_list.h"
#include "platform/x11/screen/x11_screen_displays.h"

namespace quorl {
namespace {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb black{0, 0, 0};
constexpr Rgb green{0, 255, 0};
constexpr Rgb yellow{255, 255, 0};

Rgb at(const Image& image, int64_t x, int64_t y) {
  const uint8_t* p = &image.rgba[static_cast<size_t>((y * image.width + x) * 4)];
  return {p[0], p[1], p[2]};
}

bool anyPixel(const Image& image, Rgb colour) {
  for (int64_t y = 0; y < image.height; ++y) {
    for (int64_t x = 0; x < image.width; ++x) {
      if (at(image, x, y) == colour) return true;
    }
  }
  return false;
}

// The allowed application "org.example.Allowed" (green, with a yellow pop-up of its own), and on
// top of it another application (red, with a magenta pop-up over the allowed window).
class CaptureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    connection = XConnection::open().release();
    ASSERT_NE(connection, nullptr) << "no X display";
    // A desktop that is not black already.
    const uint32_t background = 0x336699;
    xcb_change_window_attributes(connection->xcb(), connection->root(), XCB_CW_BACK_PIXEL, &background);
    xcb_clear_area(connection->xcb(), 0, connection->root(), 0, 0, 0, 0);
    xcb_flush(connection->xcb());
    // Created before the windows, as the backend is, so that their pixmaps exist from the start.
    capture = new X11Capture(connection, [](const XWindow& window) -> std::optional<std::string> {
      if (window.applicationId) return window.applicationId;
      if (window.wmClass.empty()) return std::nullopt;
      return window.wmClass;
    });
    allowed = new LaunchedApp(colorWindow({"--title", "allowed", "--class", "Allowed", "--app-id",
                                           "org.example.Allowed", "--color", "#00ff00", "--geometry",
                                           "400x300+100+100", "--popup", "60x40+150+150", "--popup-color",
                                           "#ffff00"}));
    other = new LaunchedApp(colorWindow({"--title", "other", "--class", "Other", "--color", "#ff0000", "--geometry",
                                         "300x200+350+250", "--popup", "50x50+120+330", "--popup-color",
                                         "#ff00ff"}));
  }
  static void TearDownTestSuite() {
    delete other;
    delete allowed;
    delete capture;
    delete connection;
  }

  static RawDisplay mainDisplay() { return readDisplays(*connection).front(); }

  static Outcome<Image> screenshot(std::vector<std::string> bundleIds, PixelSize size) {
    std::optional<Outcome<Image>> answer;
    capture->screenshot(mainDisplay().id, bundleIds, size, [&](Outcome<Image> outcome) { answer = std::move(outcome); });
    EXPECT_TRUE(answer.has_value()) << "screenshot answered after returning";
    return answer ? std::move(*answer) : Outcome<Image>(PlatformError{"no answer"});
  }

  static inline XConnection* connection = nullptr;
  static inline X11Capture* capture = nullptr;
  static inline LaunchedApp* allowed = nullptr;
  static inline LaunchedApp* other = nullptr;
};

TEST_F(CaptureTest, ShowsOnlyTheAllowedApplicationEvenWhereItIsCovered) {
  const RawDisplay display = mainDisplay();
  const PixelSize full{static_cast<int64_t>(display.bounds.width), static_cast<int64_t>(display.bounds.height)};
  Outcome<Image> outcome = screenshot({"org.example.Allowed"}, full);
  ASSERT_TRUE(std::holds_alternative<Image>(outcome)) << std::get<PlatformError>(outcome).message;
  const Image& image = std::get<Image>(outcome);
  ASSERT_EQ(image.width, full.width);
  ASSERT_EQ(image.height, full.height);
  ASSERT_EQ(image.rgba.size(), static_cast<size_t>(full.width * full.height * 4));

  // The other application, its pop-up and the desktop leave no trace.
  EXPECT_FALSE(anyPixel(image, Rgb{255, 0, 0}));
  EXPECT_FALSE(anyPixel(image, Rgb{0x33, 0x66, 0x99}));
  EXPECT_FALSE(anyPixel(image, Rgb{255, 0, 255}));

  const Rect a = allowed->window().bounds;
  const Rect b = other->window().bounds;
  ASSERT_LT(b.x, a.maxX());
  ASSERT_LT(b.y, a.maxY());
  // The allowed window shows whole: where nothing covers it, under the other window, under the
  // other's pop-up, and its own pop-up on top.
  EXPECT_EQ(at(image, static_cast<int64_t>(a.x) + 5, static_cast<int64_t>(a.maxY()) - 5), green);
  EXPECT_EQ(at(image, static_cast<int64_t>(b.x) + 10, static_cast<int64_t>(b.y) + 10), green);
  EXPECT_EQ(at(image, static_cast<int64_t>(a.maxX()) - 2, static_cast<int64_t>(a.maxY()) - 2), green);
  EXPECT_EQ(at(image, 140, 350), green);
  EXPECT_EQ(at(image, 170, 160), yellow);
  // The other window outside the allowed one, the desktop and the window manager's frame: black.
  EXPECT_EQ(at(image, static_cast<int64_t>(b.maxX()) - 5, static_cast<int64_t>(b.maxY()) - 5), black);
  EXPECT_EQ(at(image, 5, 5), black);
  EXPECT_EQ(at(image, full.width - 1, full.height - 1), black);
  EXPECT_EQ(at(image, static_cast<int64_t>(a.x) + 50, static_cast<int64_t>(a.y) - 5), black);
  // Every pixel is opaque.
  for (size_t i = 3; i < image.rgba.size(); i += 4) ASSERT_EQ(image.rgba[i], 255);
}

TEST_F(CaptureTest, ScalesToTheSizeAskedFor) {
  const RawDisplay display = mainDisplay();
  const PixelSize half{static_cast<int64_t>(display.bounds.width) / 2, static_cast<int64_t>(display.bounds.height) / 2};
  Outcome<Image> outcome = screenshot({"org.example.Allowed"}, half);
  ASSERT_TRUE(std::holds_alternative<Image>(outcome)) << std::get<PlatformError>(outcome).message;
  const Image& image = std::get<Image>(outcome);
  EXPECT_EQ(image.width, half.width);
  EXPECT_EQ(image.height, half.height);
  const Rect a = allowed->window().bounds;
  EXPECT_EQ(at(image, static_cast<int64_t>(a.x / 2) + 5, static_cast<int64_t>(a.maxY() / 2) - 5), green);
  EXPECT_EQ(at(image, 2, 2), black);
}

TEST_F(CaptureTest, NothingAllowedIsAllBlack) {
  Outcome<Image> outcome = screenshot({"org.example.Absent"}, {320, 200});
  ASSERT_TRUE(std::holds_alternative<Image>(outcome));
  const Image& image = std::get<Image>(outcome);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    ASSERT_EQ(at(image, static_cast<int64_t>(i / 4) % image.width, static_cast<int64_t>(i / 4) / image.width), black);
  }
}

TEST_F(CaptureTest, ShareableContentNamesDisplaysAndApplicationsOnce) {
  std::optional<Outcome<ShareableContent>> answer;
  capture->shareableContent([&](Outcome<ShareableContent> outcome) { answer = std::move(outcome); });
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(std::holds_alternative<ShareableContent>(*answer));
  const ShareableContent& content = std::get<ShareableContent>(*answer);
  EXPECT_EQ(content.displayIds, std::vector<uint32_t>{mainDisplay().id});
  // Pop-ups count as their process's application: the allowed one's pop-up adds no "Allowed".
  EXPECT_EQ(content.bundleIds, (std::vector<std::string>{"Other", "org.example.Allowed"}));
}

TEST_F(CaptureTest, RefusesUnknownDisplaysAndSizes) {
  struct Case {
    uint32_t display;
    PixelSize size;
    std::string message;
  };
  const uint32_t main = mainDisplay().id;
  for (const Case& c : {Case{main + 1000, {100, 100}, "display " + std::to_string(main + 1000) + " cannot be captured"},
                        Case{main, {0, 100}, "invalid screenshot size"},
                        Case{main, {100, 20000}, "invalid screenshot size"}}) {
    std::optional<Outcome<Image>> answer;
    capture->screenshot(c.display, {"org.example.Allowed"}, c.size, [&](Outcome<Image> o) { answer = std::move(o); });
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(std::holds_alternative<PlatformError>(*answer));
    EXPECT_EQ(std::get<PlatformError>(*answer).message, c.message);
  }
}

TEST(CaptureWithoutDisplayTest, AnswersTheError) {
  X11Capture capture(nullptr, [](const XWindow&) { return std::optional<std::string>(); });
  std::optional<Outcome<Image>> image;
  capture.screenshot(1, {"a"}, {10, 10}, [&](Outcome<Image> o) { image = std::move(o); });
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(std::get<PlatformError>(*image).message, "no X display");
  std::optional<Outcome<ShareableContent>> content;
  capture.shareableContent([&](Outcome<ShareableContent> o) { content = std::move(o); });
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(std::get<PlatformError>(*content).message, "no X display");
}

}  // namespace
}  // namespace quorl
