#include "apps/sys.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../fixtures/no_running_applications.h"

namespace quorl {
namespace {

// The window server, running applications, host and main thread as each test sets them up. It
// counts running-application look-ups per process and notes whether the front application was
// read inside a hop to the main thread.
class FakeSystem final : public WindowServer, public NoRunningApplications, public Host, public MainThread {
 public:
  std::vector<RawWindow> rawWindows;
  std::vector<RawDisplay> rawDisplays;
  std::optional<bool> session;
  bool asleep = false;
  std::map<int32_t, RunningApp> apps;
  std::optional<RunningApp> front;

  std::map<int32_t, int> lookups;
  int frontReads = 0;
  int frontReadsOffMain = 0;

  std::vector<RawWindow> windows() override { return rawWindows; }
  std::vector<RawDisplay> displays() override { return rawDisplays; }
  std::optional<bool> sessionLocked() override { return session; }
  bool mainDisplayAsleep() override { return asleep; }
  bool screenCaptureAllowed() override { return true; }
  bool requestScreenCapture() override { return true; }

  std::optional<RunningApp> runningApplication(int32_t pid) override {
    ++lookups[pid];
    auto app = apps.find(pid);
    return app == apps.end() ? std::nullopt : std::optional(app->second);
  }
  std::optional<RunningApp> frontApplication() override {
    ++frontReads;
    if (!onMain_) ++frontReadsOffMain;
    return front;
  }
  std::optional<std::string> hostName() override { return std::nullopt; }
  OSVersion osVersion() override { return {14, 5, 1}; }

  void runSync(const std::function<void()>& work) override {
    onMain_ = true;
    work();
    onMain_ = false;
  }

 private:
  bool onMain_ = false;
};

RunningApp app(int32_t pid, std::optional<std::string> bundleId, std::optional<std::string> name) {
  return RunningApp{.pid = pid, .bundleId = std::move(bundleId), .name = std::move(name)};
}

// A window list entry with only a pid and bounds; the rest the server did not give.
RawWindow bare(std::optional<int32_t> pid, std::optional<Rect> bounds) {
  RawWindow window;
  window.pid = pid;
  window.bounds = bounds;
  return window;
}

class SysTest : public ::testing::Test {
 protected:
  FakeSystem system;
};

TEST_F(SysTest, WindowsLeaveOutEntriesWithoutPidOrBoundsAndFillDefaults) {
  Rect bounds{10, 20, 300, 200};
  system.apps[1] = app(1, "com.example.editor", "Editor");
  system.rawWindows = {
      {.pid = 1, .bounds = bounds, .ownerName = "Editor", .layer = 3, .alpha = 0.5, .title = "Doc"},
      bare(std::nullopt, bounds),
      bare(1, std::nullopt),
      bare(2, bounds),
  };
  EXPECT_EQ(Sys::windows(system, system),
            (std::vector<WindowInfo>{
                {.pid = 1, .bundleId = "com.example.editor", .ownerName = "Editor", .bounds = bounds, .layer = 3,
                 .alpha = 0.5, .title = "Doc"},
                {.pid = 2, .bundleId = std::nullopt, .ownerName = "", .bounds = bounds, .layer = 0, .alpha = 1, .title = std::nullopt},
            }));
}

TEST_F(SysTest, WindowsLookEachProcessUpOncePerCall) {
  Rect bounds{0, 0, 100, 100};
  system.apps[10] = app(10, "com.example.editor", "Editor");
  system.apps[30] = app(30, std::nullopt, "helperd");
  for (int32_t pid : {10, 20, 10, 30, 20, 10}) system.rawWindows.push_back(bare(pid, bounds));

  std::vector<WindowInfo> windows = Sys::windows(system, system);
  ASSERT_EQ(windows.size(), 6u);
  for (const WindowInfo& window : windows) {
    EXPECT_EQ(window.bundleId, window.pid == 10 ? std::optional<std::string>("com.example.editor") : std::nullopt)
        << window.pid;
  }
  EXPECT_EQ(system.lookups, (std::map<int32_t, int>{{10, 1}, {20, 1}, {30, 1}}));
  // Nothing is kept between calls.
  Sys::windows(system, system);
  EXPECT_EQ(system.lookups, (std::map<int32_t, int>{{10, 2}, {20, 2}, {30, 2}}));
}

TEST_F(SysTest, WindowsOfAnUnreadableListAreNone) { EXPECT_TRUE(Sys::windows(system, system).empty()); }

TEST_F(SysTest, AppRefNeedsABundleIdAndFallsBackToItForTheName) {
  system.apps[1] = app(1, "com.example.editor", "Editor");
  system.apps[2] = app(2, "com.example.daemon", std::nullopt);
  system.apps[3] = app(3, std::nullopt, "helperd");
  EXPECT_EQ(Sys::appRef(system, 1), (AppRef{"com.example.editor", "Editor"}));
  EXPECT_EQ(Sys::appRef(system, 2), (AppRef{"com.example.daemon", "com.example.daemon"}));
  EXPECT_EQ(Sys::appRef(system, 3), std::nullopt);
  EXPECT_EQ(Sys::appRef(system, 4), std::nullopt);
}

TEST_F(SysTest, FrontAppIsReadOnTheMainThread) {
  system.front = app(1, "com.example.editor", "Editor");
  EXPECT_EQ(Sys::frontApp(system, system), system.front);
  EXPECT_EQ(system.frontReads, 1);
  EXPECT_EQ(system.frontReadsOffMain, 0);
}

TEST_F(SysTest, ScreenLockedBySessionOrSleep) {
  struct Case {
    std::optional<bool> session;
    bool asleep;
    bool expected;
  };
  const Case cases[] = {
      {true, false, true}, {false, false, false}, {std::nullopt, false, false},
      {std::nullopt, true, true}, {false, true, true},
  };
  for (const Case& c : cases) {
    system = FakeSystem();
    system.session = c.session;
    system.asleep = c.asleep;
    EXPECT_EQ(Sys::screenLocked(system), c.expected)
        << (c.session ? (*c.session ? "locked" : "unlocked") : "no entry") << (c.asleep ? " asleep" : "");
  }
}

TEST_F(SysTest, DisplayScaleIsPixelWidthOverWidth) {
  Rect main{0, 0, 1440, 900};
  Rect side{1440, 0, 1920, 1080};
  system.rawDisplays = {
      {.id = 7, .bounds = main, .mode = DisplayMode{1440, 2880}},
      {.id = 3, .bounds = side, .mode = std::nullopt},
      {.id = 5, .bounds = side, .mode = DisplayMode{0, 1920}},
      {.id = 9, .bounds = side, .mode = DisplayMode{1920, 1920}},
      {.id = 2, .bounds = side, .mode = DisplayMode{1280, 1920}},
  };
  EXPECT_EQ(Sys::displays(system), (std::vector<DisplayInfo>{
                                       {7, main, 2},
                                       {3, side, 1},
                                       {5, side, 1},
                                       {9, side, 1},
                                       {2, side, 1.5},
                                   }));
  system.rawDisplays.clear();
  EXPECT_TRUE(Sys::displays(system).empty());
}

TEST_F(SysTest, OSVersionHasThreeNumbers) {
  EXPECT_EQ(Sys::osVersion(system), JSON::object({{"major", 14}, {"minor", 5}, {"patch", 1}}));
}

}  // namespace
}  // namespace quorl
