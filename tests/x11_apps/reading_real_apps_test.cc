// The binary against applications nobody here wrote, and against Qt 5 and GTK 4 windows of our
// own: each shows its content in a read, and a capture of it shows no other application.

#include <gtest/gtest.h>

#include <string>

#include "../fixtures/decoded_png.h"
#include "real_apps.h"

namespace quorl {
namespace {

class EveryRealApp : public ::testing::TestWithParam<RealAppSetup> {};

std::string caseName(const ::testing::TestParamInfo<RealAppSetup>& info) { return info.param.label; }

// The applications that expose an accessibility tree.
std::vector<RealAppSetup> readableApps() {
  std::vector<RealAppSetup> readable;
  for (const RealAppSetup& setup : realApps()) {
    if (setup.app != RealApp::xterm) readable.push_back(setup);
  }
  return readable;
}

class ReadableRealApp : public EveryRealApp {};

TEST_P(ReadableRealApp, TheReadShowsItsContent) {
  const RealAppSetup& setup = GetParam();
  RealApps::shared().start(setup.app);
  Desktop desktop;
  bringToFront(desktop, setup);
  // The first read of a browser waits for its page to be laid out.
  const std::string outline = desktop.outlineWith(setup.bundleId, setup.readyText, 120);
  EXPECT_NE(outline.find(setup.readyText), std::string::npos) << outline;
}

INSTANTIATE_TEST_SUITE_P(RealApps, ReadableRealApp, ::testing::ValuesIn(readableApps()), caseName);

TEST_P(EveryRealApp, CaptureShowsNoOtherApplication) {
  const RealAppSetup& setup = GetParam();
  const LaunchedApp& app = RealApps::shared().start(setup.app);
  // A pure green window beside it, partly over it where the window manager puts it.
  LaunchedApp marker({"/usr/bin/python3", fixturePath("color_window.py"), "--title", "marker", "--app-id",
                      "org.quorl.Marker", "--color", "#00ff00", "--geometry", "300x300+900+450"});
  Desktop desktop;
  bringToFront(desktop, setup);
  const JSON capture = desktop.result("capture", Desktop::allowing(setup.bundleId));
  EXPECT_EQ(*capture.find("app")->find("bundleId")->asString(), setup.bundleId) << capture.find("app")->write();
  const Decoded image = decodePng(*capture.find("png")->asString());
  const double scale = static_cast<double>(image.width) / 1280;
  const Rect window = app.window().bounds;
  // The application's own pixels are there: its window is not painted out.
  bool painted = false;
  for (int64_t y = window.y + 10; y < window.y + window.height - 10 && !painted; y += 7) {
    for (int64_t x = window.x + 10; x < window.x + window.width - 10 && !painted; x += 7) {
      const auto pixel = image.at(x * scale, y * scale);
      painted = pixel != std::array<uint8_t, 3>{0, 0, 0};
    }
  }
  EXPECT_TRUE(painted);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    ASSERT_FALSE(image.rgba[i] < 64 && image.rgba[i + 1] > 192 && image.rgba[i + 2] < 64)
        << "a pixel of the marker window at " << i / 4;
  }
}

INSTANTIATE_TEST_SUITE_P(RealApps, EveryRealApp, ::testing::ValuesIn(realApps()), caseName);

}  // namespace
}  // namespace quorl
