#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "sim_fixture.h"

namespace quorl {
namespace {

class SimDesktopTest : public ::testing::Test {
 protected:
  std::unique_ptr<SimDesktop> sim = formDesktop();
};

TEST_F(SimDesktopTest, WindowsAreListedFrontToBackWhileOnScreen) {
  std::vector<RawWindow> windows = sim->windows();
  // The draft is off screen and Calculator is not running.
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0], (RawWindow{300, Rect{300, 830, 840, 70}, "Dock", 20, 1, std::nullopt}));
  EXPECT_EQ(windows[1], (RawWindow{501, Rect{100, 60, 800, 700}, "Notes", 0, 1, "Shopping list"}));
  EXPECT_EQ(windows[2].title, "Inbox");
}

TEST_F(SimDesktopTest, DisplaysReportTheirModes) {
  EXPECT_EQ(sim->displays(), (std::vector<RawDisplay>{{1, Rect{0, 0, 1440, 900}, DisplayMode{1440, 2880}},
                                                      {2, Rect{1440, 0, 1920, 1080}, DisplayMode{1920, 1920}}}));
}

TEST_F(SimDesktopTest, SessionStateComesFromTheScene) {
  EXPECT_EQ(sim->sessionLocked(), std::nullopt);
  EXPECT_FALSE(sim->mainDisplayAsleep());
  EXPECT_TRUE(sim->screenCaptureAllowed());
  sim->update([](Scene& scene) {
    scene.locked = true;
    scene.displayAsleep = true;
    scene.screenRecording = false;
  });
  EXPECT_EQ(sim->sessionLocked(), true);
  EXPECT_TRUE(sim->mainDisplayAsleep());
  EXPECT_FALSE(sim->requestScreenCapture());  // the scene does not grant on request
  EXPECT_EQ(sim->log(), std::vector<std::string>{"request screen recording: denied"});
}

TEST_F(SimDesktopTest, TheScreenSaverOrLoginWindowInFrontLocksTheSession) {
  struct Case {
    std::optional<bool> locked;
    std::string frontBundleId;
    std::optional<bool> expected;
  };
  const Case cases[] = {
      {std::nullopt, "com.example.editor", std::nullopt},
      {false, "com.example.editor", false},
      {true, "com.example.editor", true},
      {std::nullopt, "com.apple.ScreenSaver.Engine", true},
      {false, "com.apple.ScreenSaver", true},
      {std::nullopt, "com.apple.screensaver.engine", std::nullopt},
      {std::nullopt, "com.apple.loginwindow", true},
      {false, "com.apple.loginwindow.helper", false},
  };
  for (const Case& c : cases) {
    sim->update([&](Scene& scene) {
      scene.locked = c.locked;
      SimApp front;
      front.pid = 400;
      front.bundleId = c.frontBundleId;
      scene.apps.push_back(front);
      scene.frontPid = front.pid;
    });
    EXPECT_EQ(sim->sessionLocked(), c.expected) << c.frontBundleId;
    sim->update([](Scene& scene) { scene.apps.pop_back(); });
  }
}

TEST_F(SimDesktopTest, TheWorkspaceListsRunningApplications) {
  std::vector<RunningApp> apps = sim->runningApplications();
  ASSERT_EQ(apps.size(), 3u);
  EXPECT_EQ(apps[0], (RunningApp{501, "com.example.Notes", "Notes", ActivationPolicy::regular, false, false}));
  EXPECT_EQ(apps[2].policy, ActivationPolicy::accessory);
  EXPECT_EQ(sim->frontApplication()->pid, 501);
  EXPECT_EQ(sim->runningApplication(502)->name, "Mail");
  EXPECT_EQ(sim->runningApplication(4242), std::nullopt);
  EXPECT_EQ(sim->hostName(), "Quorl Test Mac");
  EXPECT_EQ(sim->osVersion(), (OSVersion{14, 5, 0}));
}

TEST_F(SimDesktopTest, IconsAreDrawnAtTheAskedSize) {
  std::optional<Image> icon = sim->applicationIcon(501, 24);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 24);
  EXPECT_EQ(icon->rgba.size(), 24u * 24 * 4);
  EXPECT_EQ((std::vector<uint8_t>(icon->rgba.begin(), icon->rgba.begin() + 4)),
            (std::vector<uint8_t>{0xf5, 0xc4, 0x00, 0xff}));
  EXPECT_TRUE(sim->fileIcon("/System/Applications/Calculator.app", 16));
  EXPECT_FALSE(sim->fileIcon("/Applications/Nothing.app", 16));
}

TEST_F(SimDesktopTest, InstalledApplicationsAreFoundInTheirFolders) {
  EXPECT_EQ(sim->applicationPath("com.example.Calculator"), "/System/Applications/Calculator.app");
  EXPECT_EQ(sim->applicationPath("com.example.Nothing"), std::nullopt);
  EXPECT_EQ(sim->listFolder("/Applications"), (std::vector<std::string>{"Notes.app", "Mail.app"}));
  EXPECT_EQ(sim->listFolder("/Applications/Utilities"), std::vector<std::string>{});
  EXPECT_EQ(sim->listFolder("/nowhere"), std::nullopt);
  EXPECT_EQ(sim->bundle("/System/Applications/Calculator.app"),
            (BundleInfo{"com.example.Calculator", "Calculator.app"}));
  EXPECT_EQ(sim->bundle("/Applications/Nothing.app"), std::nullopt);
  EXPECT_EQ(sim->applicationFolders().size(), 5u);
}

TEST_F(SimDesktopTest, LaunchingShowsTheApplicationInFront) {
  std::optional<Outcome<int32_t>> outcome;
  sim->launch("/System/Applications/Calculator.app", [&](Outcome<int32_t> o) { outcome = std::move(o); });
  ASSERT_TRUE(outcome);
  int32_t pid = std::get<int32_t>(*outcome);
  EXPECT_EQ(sim->frontApplication()->bundleId, "com.example.Calculator");
  EXPECT_EQ(sim->windows()[1], (RawWindow{pid, Rect{1600, 200, 300, 400}, "Calculator", 0, 1, "Calculator"}));
  EXPECT_EQ(sim->pid(sim->element("seven")), pid);
  EXPECT_EQ(sim->elementAt(sim->systemWide(), 1640, 330), sim->element("seven"));

  outcome.reset();
  sim->launch("/Applications/Nothing.app", [&](Outcome<int32_t> o) { outcome = std::move(o); });
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(std::holds_alternative<PlatformError>(*outcome));
}

TEST_F(SimDesktopTest, LaunchFaultsStallOrFail) {
  bool called = false;
  sim->setFault(AsyncCall::launch, AsyncFault{true, ""});
  sim->launch("/System/Applications/Calculator.app", [&](Outcome<int32_t>) { called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(sim->runningApplications().size(), 3u);

  std::optional<Outcome<int32_t>> outcome;
  sim->setFault(AsyncCall::launch, AsyncFault{false, "The application is damaged."});
  sim->launch("/System/Applications/Calculator.app", [&](Outcome<int32_t> o) { outcome = std::move(o); });
  EXPECT_EQ(*outcome, (Outcome<int32_t>{PlatformError{"The application is damaged."}}));
}

TEST_F(SimDesktopTest, ActivationBringsAnApplicationAndItsWindowsForward) {
  sim->update([](Scene& scene) { scene.apps[1].hidden = true; });
  EXPECT_EQ(sim->windows().size(), 2u);  // a hidden application shows no windows
  EXPECT_TRUE(sim->unhide(502));
  EXPECT_TRUE(sim->activate(502));
  EXPECT_EQ(sim->frontApplication()->pid, 502);
  EXPECT_EQ(sim->windows()[1].pid, 502);
  EXPECT_FALSE(sim->activate(4242));
  EXPECT_EQ(sim->log(), (std::vector<std::string>{"unhide com.example.Mail", "activate com.example.Mail"}));
}

TEST_F(SimDesktopTest, AnApplicationThatStaysBehindAcceptsActivationInVain) {
  sim->update([](Scene& scene) { scene.apps[1].staysBehind = true; });
  EXPECT_TRUE(sim->activate(502));
  EXPECT_TRUE(sim->setAttribute(sim->applicationElement(502), "AXFrontmost", true));
  EXPECT_EQ(sim->frontApplication()->pid, 501);
}

TEST_F(SimDesktopTest, TheFakeClockMovesOnlyBySleeping) {
  double start = sim->now();
  EXPECT_EQ(sim->now(), start);
  sim->sleep(0.015);
  sim->sleep(0);
  EXPECT_DOUBLE_EQ(sim->now() - start, 0.015);
  EXPECT_EQ(sim->log(), std::vector<std::string>{"sleep 15ms"});
}

TEST_F(SimDesktopTest, AWaitOnTheFakeClockMovesTimeOnAtOnce) {
  std::mutex mutex;
  std::condition_variable signal;
  std::unique_lock lock(mutex);
  double start = sim->now();
  sim->waitFor(signal, lock, 10);
  EXPECT_DOUBLE_EQ(sim->now() - start, 10);
  EXPECT_TRUE(lock.owns_lock());
}

TEST_F(SimDesktopTest, TheRealClockRuns) {
  SimDesktop real(Scene::parse(JSON::parse("{}")), ClockMode::real);
  double start = real.now();
  real.sleep(0.002);
  EXPECT_GE(real.now() - start, 0.002);
}

}  // namespace
}  // namespace quorl
