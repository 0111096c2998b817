#include "platform/x11/screen/x11_window_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <xcb/dpms.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "../fixtures/launched_app.h"
#include "../fixtures/color_window.h"

namespace quorl {
namespace {

class WindowServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_ = XConnection::open();
    ASSERT_NE(connection_, nullptr) << "no X display";
    server_ = std::make_unique<X11WindowServer>(connection_.get());
  }

  std::unique_ptr<XConnection> connection_;
  std::unique_ptr<X11WindowServer> server_;
};

TEST_F(WindowServerTest, OnScreenWindowsOnly) {
  LaunchedApp shown(colorWindow({"--title", "shown", "--class", "Shown", "--geometry", "200x100+40+40"}));
  LaunchedApp hidden(colorWindow({"--title", "hidden"}));
  const std::string command = "xdotool windowminimize --sync " + std::to_string(hidden.window().id);
  ASSERT_EQ(std::system(command.c_str()), 0);

  std::vector<RawWindow> windows;
  for (int attempt = 0; attempt < 100; ++attempt) {
    windows = server_->windows();
    if (std::none_of(windows.begin(), windows.end(), [](const RawWindow& w) { return w.title == "hidden"; })) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const auto found = std::find_if(windows.begin(), windows.end(), [](const RawWindow& w) { return w.title == "shown"; });
  ASSERT_NE(found, windows.end());
  EXPECT_EQ(found->pid, shown.pid());
  EXPECT_EQ(found->ownerName, "Shown");
  EXPECT_EQ(found->bounds, shown.window().bounds);
  EXPECT_EQ(found->layer, 0);
  EXPECT_EQ(found->alpha, std::nullopt);
  EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](const RawWindow& w) { return w.title == "hidden"; }));
}

// Xvfb 21.1 has one monitor, and it breaks when a test adds one with RandR SetMonitor: the
// ordering of several monitors is not tested here.
TEST_F(WindowServerTest, DisplayIsTheScreenMonitorWithAStableId) {
  const std::vector<RawDisplay> before = server_->displays();
  ASSERT_EQ(before.size(), 1u);
  const xcb_screen_t& screen = connection_->screen();
  EXPECT_EQ(before[0].bounds, (Rect{0, 0, static_cast<double>(screen.width_in_pixels),
                                    static_cast<double>(screen.height_in_pixels)}));
  ASSERT_TRUE(before[0].mode.has_value());
  EXPECT_EQ(before[0].mode->width, screen.width_in_pixels);
  EXPECT_EQ(before[0].mode->pixelWidth, screen.width_in_pixels);

  EXPECT_EQ(server_->displays(), before);
}

TEST_F(WindowServerTest, ScreenSaverExtensionOnReadsAsLocked) {
  xcb_connection_t* c = connection_->xcb();
  EXPECT_EQ(server_->sessionLocked(), std::nullopt);
  xcb_force_screen_saver(c, XCB_SCREEN_SAVER_ACTIVE);
  EXPECT_EQ(server_->sessionLocked(), true);
  xcb_force_screen_saver(c, XCB_SCREEN_SAVER_RESET);
  EXPECT_EQ(server_->sessionLocked(), std::nullopt);
}

// Starts the session's screensaver service fixture and ends it with the test.
class ScreenSaverService {
 public:
  explicit ScreenSaverService(bool active) {
    pid_ = startProgram({"/usr/bin/python3", QUORL_SOURCE_DIR "/tests/fixtures/x11/screensaver_service.py",
                         active ? "true" : "false"});
  }
  ~ScreenSaverService() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  ScreenSaverService(const ScreenSaverService&) = delete;
  ScreenSaverService& operator=(const ScreenSaverService&) = delete;
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

TEST_F(WindowServerTest, SessionServiceSaysWhetherLocked) {
  for (const bool active : {true, false}) {
    ScreenSaverService service(active);
    ASSERT_TRUE(service.started());
    std::optional<bool> locked;
    for (int attempt = 0; attempt < 100 && !locked; ++attempt) {
      locked = server_->sessionLocked();
      if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(locked, active);
  }
}

TEST_F(WindowServerTest, DisplayAsleepWhenDpmsIsNotOn) {
  xcb_connection_t* c = connection_->xcb();
  EXPECT_FALSE(server_->mainDisplayAsleep());
  // Xvfb (21.1) has no DPMS.
  if (!extensionPresent(c, &xcb_dpms_id)) GTEST_SKIP() << "the X server has no DPMS";
  xcb_dpms_enable(c);
  xcb_dpms_force_level(c, XCB_DPMS_DPMS_MODE_OFF);
  EXPECT_TRUE(server_->mainDisplayAsleep());
  xcb_dpms_force_level(c, XCB_DPMS_DPMS_MODE_ON);
  EXPECT_FALSE(server_->mainDisplayAsleep());
}

TEST_F(WindowServerTest, ScreenIsReadable) {
  EXPECT_TRUE(server_->screenCaptureAllowed());
  EXPECT_TRUE(server_->requestScreenCapture());
}

TEST(WindowServerWithoutDisplayTest, AnswersNothing) {
  X11WindowServer server(nullptr);
  EXPECT_TRUE(server.windows().empty());
  EXPECT_TRUE(server.displays().empty());
  EXPECT_EQ(server.sessionLocked(), std::nullopt);
  EXPECT_FALSE(server.mainDisplayAsleep());
  EXPECT_FALSE(server.screenCaptureAllowed());
  EXPECT_FALSE(server.requestScreenCapture());
}

}  // namespace
}  // namespace quorl
