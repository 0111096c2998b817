#include "commands/capture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "protocol/helper_error.h"
#include "protocol/refused.h"
#include "screen/base64.h"
#include "screen/geometry.h"
#include "screen/png.h"

#include "../fixtures/decoded_png.h"

namespace quorl {
namespace {

std::string scenePath(const std::string& name) { return std::string(QUORL_SOURCE_DIR) + "/tests/fixtures/scenes/" + name; }

// Reads a PNG back with libpng, which checks the signature, every chunk's CRC and the zlib
// stream, and answers its pixels as RGBA (alpha 255 where the PNG has none).
Image decode(const std::vector<uint8_t>& png) {
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&reader, png.data(), png.size())) << reader.message;
  reader.format = PNG_FORMAT_RGBA;
  Image image{reader.width, reader.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(reader))};
  EXPECT_TRUE(png_image_finish_read(&reader, nullptr, image.rgba.data(), 0, nullptr)) << reader.message;
  return image;
}

// The header's bit depth, colour type (2 RGB, 6 RGBA), compression, filter and interlace methods.
std::vector<uint8_t> headerFormat(const std::vector<uint8_t>& png) {
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  return {png.begin() + 24, png.begin() + 29};
}

TEST(Base64, MatchesTheStandardAlphabetAndPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64({reinterpret_cast<const uint8_t*>(plain.data()), plain.size()}), encoded) << plain;
  }
}

TEST(Png, RoundTripsEveryPixel) {
  Image image{3, 2, {}};
  for (int i = 0; i < 3 * 2 * 4; ++i) image.rgba.push_back(static_cast<uint8_t>(i * 37));
  EXPECT_EQ(decode(pngData(image)), image);
}

// A real screenshot (gtk3-widget-factory at 1280 x 800), whole and with all but one window-sized
// area black as a capture of one allowed application is: long rows and long runs of equal bytes.
TEST(Png, RoundTripsRealScreenshotsExactlyAsRgb) {
  Image screenshot;
  {
    const std::string path = std::string(QUORL_SOURCE_DIR) + "/tests/fixtures/images/gtk-widget-factory-1280x800.png";
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr) << path;
    std::vector<uint8_t> bytes(200000);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    screenshot = decode(bytes);
  }
  ASSERT_EQ(screenshot.width, 1280);
  Image mostlyBlack = screenshot;
  for (size_t at = 0; at < mostlyBlack.rgba.size(); at += 4) {
    const size_t x = at / 4 % 1280;
    const size_t y = at / 4 / 1280;
    if (x < 400 || x >= 900 || y < 50 || y >= 450) std::fill_n(mostlyBlack.rgba.begin() + at, 3, 0);
  }
  for (const Image* image : {&screenshot, &mostlyBlack}) {
    const std::vector<uint8_t> png = pngData(*image);
    EXPECT_EQ(headerFormat(png)[1], 2);
    EXPECT_EQ(decode(png), *image);
  }
}

// Screenshots are opaque and go out as RGB; an image with any other alpha (an icon) keeps it.
TEST(Png, WritesRgbOnlyWhenEveryPixelIsOpaque) {
  struct Case {
    const char* name;
    uint8_t lastAlpha;
    uint8_t colourType;
  };
  for (const Case& c : {Case{"opaque", 255, 2}, Case{"one pixel 254", 254, 6}, Case{"one pixel clear", 0, 6}}) {
    Image image{5, 3, {}};
    for (int i = 0; i < 5 * 3; ++i) image.rgba.insert(image.rgba.end(), {uint8_t(i * 17), uint8_t(255 - i), uint8_t(i * 91), 255});
    image.rgba.back() = c.lastAlpha;
    const std::vector<uint8_t> png = pngData(image);
    EXPECT_EQ(headerFormat(png), (std::vector<uint8_t>{8, c.colourType, 0, 0, 0})) << c.name;
    EXPECT_EQ(decode(png), image) << c.name;
  }
}

TEST(Png, RefusesImagesThatDoNotHoldTheirPixels) {
  for (const Image& bad : {Image{0, 1, {}}, Image{2, 2, std::vector<uint8_t>(15)}}) {
    try {
      pngData(bad);
      ADD_FAILURE() << "encoded " << bad.width << "x" << bad.height;
    } catch (const HelperError& error) {
      EXPECT_EQ(error.message, "could not encode PNG");
    }
  }
}

struct CaptureTest : ::testing::Test {
  SimDesktop desktop{Scene::load(scenePath("form.json")), ClockMode::fake};
  Platform platform = desktop.platform();
  Cancellation cancel;

  JSON capture(const AllowedSet& allowed) { return quorl::capture(platform, allowed, cancel); }

  std::vector<std::string> screenshots() {
    std::vector<std::string> lines;
    for (const auto& line : desktop.log())
      if (line.starts_with("screenshot")) lines.push_back(line);
    return lines;
  }
};

TEST_F(CaptureTest, CapturesTheDisplayOfTheFrontAllowedWindowWithOnlyAllowedPixels) {
  const JSON result = capture({"com.example.Notes"});
  EXPECT_EQ(result.find("record")->write(),
            R"({"bounds":{"height":900,"width":1440,"x":0,"y":0},"capturedH":800,"capturedW":1280,"displayId":1,)"
            R"("layoutHash":")" + layoutHash({{1, {0, 0, 1440, 900}, 2}, {2, {1440, 0, 1920, 1080}, 1}}) + R"(","scale":2})");
  EXPECT_EQ(result.find("app")->write(), R"({"bundleId":"com.example.Notes","name":"Notes"})");
  EXPECT_EQ(screenshots(), (std::vector<std::string>{"screenshot display 1 1280x800 of com.example.Notes"}));

  const std::vector<uint8_t> png = fromBase64(*result.find("png")->asString());
  EXPECT_EQ(headerFormat(png)[1], 2) << "an opaque screenshot is written as RGB";
  const Image image = decode(png);
  ASSERT_EQ(image.width, 1280);
  auto pixel = [&](double x, double y) {  // screen points to the pixel's RGB
    const size_t at = (static_cast<size_t>(y * 800 / 900) * 1280 + static_cast<size_t>(x * 1280 / 1440)) * 4;
    return std::vector<int>{image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
  };
  EXPECT_EQ(pixel(500, 400), (std::vector<int>{255, 255, 255}));  // the Notes window
  EXPECT_EQ(pixel(1200, 600), (std::vector<int>{0, 0, 0}));       // only Mail's window is there
}

TEST_F(CaptureTest, AWindowStraddlingTwoDisplaysIsCapturedWhereMostOfItShows) {
  const JSON result = capture({"com.example.Mail"});
  EXPECT_EQ(result.find("record")->find("displayId")->asInt(), 1);
}

TEST_F(CaptureTest, RefusalsAndFailuresComeInOrder) {
  struct Case {
    std::string name;
    std::function<void(SimDesktop&, Cancellation&)> arrange;
    AllowedSet allowed;
    std::string message;
    std::string refusal;  // empty for a HelperError
  };
  const Case cases[] = {
      {"no permission, also locked",
       [](SimDesktop& d, Cancellation&) { d.update([](Scene& s) { s.screenRecording = false; s.locked = true; }); },
       {"com.example.Notes"}, "Screen Recording is off",
       R"({"code":"permission_missing","permission":"screen_recording"})"},
      {"locked", [](SimDesktop& d, Cancellation&) { d.update([](Scene& s) { s.locked = true; }); }, {"com.example.Notes"},
       "the screen is locked", R"({"code":"screen_locked"})"},
      {"display asleep", [](SimDesktop& d, Cancellation&) { d.update([](Scene& s) { s.displayAsleep = true; }); }, {"com.example.Notes"},
       "the screen is locked", R"({"code":"screen_locked"})"},
      {"no window", [](SimDesktop&, Cancellation&) {}, {"com.example.Calculator"}, "no allowed app has a window on screen", R"({"code":"no_app"})"},
      {"not shareable",
       [](SimDesktop& d, Cancellation&) { d.update([](Scene& s) { for (auto& app : s.apps) app.shareable = false; }); },
       {"com.example.Notes"}, "no allowed app is running", R"({"code":"no_app"})"},
      {"display not capturable",
       [](SimDesktop& d, Cancellation&) { d.update([](Scene& s) { s.displays[0].capturable = false; }); }, {"com.example.Notes"},
       "display 1 is not capturable", ""},
      {"query stalls", [](SimDesktop& d, Cancellation&) { d.setFault(AsyncCall::shareableContent, AsyncFault{.stalls = true, .error = ""}); },
       {"com.example.Notes"}, "timed out", ""},
      {"screenshot stalls", [](SimDesktop& d, Cancellation&) { d.setFault(AsyncCall::screenshot, AsyncFault{.stalls = true, .error = ""}); },
       {"com.example.Notes"}, "timed out", ""},
      {"screenshot fails", [](SimDesktop& d, Cancellation&) { d.setFault(AsyncCall::screenshot, AsyncFault{.stalls = false, .error = "stream stopped"}); },
       {"com.example.Notes"}, "stream stopped", ""},
      {"cancelled", [](SimDesktop&, Cancellation& c) { c.cancel(); }, {"com.example.Notes"}, "cancelled", ""},
  };
  for (const auto& c : cases) {
    SimDesktop fresh(Scene::load(scenePath("form.json")), ClockMode::fake);
    Platform freshPlatform = fresh.platform();
    Cancellation freshCancel;
    c.arrange(fresh, freshCancel);
    try {
      quorl::capture(freshPlatform, c.allowed, freshCancel);
      ADD_FAILURE() << c.name << ": captured";
    } catch (const Refused& refused) {
      EXPECT_EQ(refused.message, c.message) << c.name;
      EXPECT_EQ(refused.refusal.write(), c.refusal) << c.name;
    } catch (const HelperError& error) {
      EXPECT_EQ(error.message, c.message) << c.name;
      EXPECT_EQ(c.refusal, "") << c.name;
    } catch (const std::exception& error) {
      EXPECT_EQ(error.what(), c.message) << c.name;
      EXPECT_EQ(c.refusal, "") << c.name;
    }
  }
}

// A capture that delivers incompressible noise (all four channels), at the size asked for or,
// when `fixedSide` is set, always at that side.
struct NoiseCapture : ScreenCapture {
  NoiseCapture(ScreenCapture& real, int64_t fixedSide) : real(real), fixedSide(fixedSide) {}
  void shareableContent(std::function<void(Outcome<ShareableContent>)> done) override {
    real.shareableContent(std::move(done));
  }
  void screenshot(uint32_t, const std::vector<std::string>&, PixelSize size,
                  std::function<void(Outcome<Image>)> done) override {
    sizes.push_back(size);
    const PixelSize delivered = fixedSide ? PixelSize{fixedSide, fixedSide} : size;
    Image image{delivered.width, delivered.height,
                std::vector<uint8_t>(static_cast<size_t>(delivered.width * delivered.height * 4))};
    uint32_t state = 1;
    for (auto& byte : image.rgba) byte = static_cast<uint8_t>((state = state * 1664525 + 1013904223) >> 24);
    done(image);
  }
  ScreenCapture& real;
  int64_t fixedSide;
  std::vector<PixelSize> sizes;
};

TEST_F(CaptureTest, ALargeScreenshotIsRetakenSmallerUntilItFits) {
  NoiseCapture noise(desktop, 0);
  Platform wrapped{desktop, desktop, desktop, noise, desktop, desktop, desktop};
  const JSON result = quorl::capture(wrapped, {"com.example.Notes"}, cancel);
  // 1280 x 800 x 4 bytes of noise is over the limit; the retry is a little smaller.
  ASSERT_EQ(noise.sizes.size(), 2u);
  EXPECT_EQ(noise.sizes[0], (PixelSize{1280, 800}));
  EXPECT_EQ(result.find("record")->find("capturedW")->asInt(), noise.sizes[1].width);
  EXPECT_EQ(result.find("record")->find("capturedH")->asInt(), noise.sizes[1].height);
  EXPECT_LE(fromBase64(*result.find("png")->asString()).size(), static_cast<size_t>(captureMaxBytes));
}

TEST_F(CaptureTest, GivesUpAfterFourScreenshotsOverTheLimit) {
  NoiseCapture oversized(desktop, 1000);
  Platform wrapped{desktop, desktop, desktop, oversized, desktop, desktop, desktop};
  try {
    quorl::capture(wrapped, {"com.example.Notes"}, cancel);
    ADD_FAILURE() << "captured";
  } catch (const HelperError& error) {
    EXPECT_EQ(error.message, "the screenshot stayed over 3932160 bytes");
  }
  ASSERT_EQ(oversized.sizes.size(), 4u);
  EXPECT_EQ(oversized.sizes[0], (PixelSize{1280, 800}));
  // Each retry shrinks both sides by the square root of the overshoot, with a 10% margin.
  const double bytes = 1000.0 * 1000 * 4;
  EXPECT_NEAR(static_cast<double>(oversized.sizes[1].width), 1280 * std::sqrt(captureMaxBytes / bytes) * 0.9, 1.5);
}

}  // namespace
}  // namespace quorl
