// The workspace against a real X session (scripts/x11-session.sh): Xvfb, openbox and Debian's
// GTK 3 example applications, started from desktop entries.

#include "platform/x11/workspace/x11_workspace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/x11/base/window_list.h"

namespace quorl {
namespace {

constexpr std::string_view factoryEntry = "/usr/share/applications/gtk3-widget-factory.desktop";

bool waitUntil(const std::function<bool()>& condition, double seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

class X11WorkspaceTest : public testing::Test {
 protected:
  void SetUp() override {
    connection_ = XConnection::open();
    ASSERT_TRUE(connection_) << "no X server in $DISPLAY: run inside scripts/x11-session.sh";
    dataHome_ = std::filesystem::temp_directory_path() / ("quorl-workspace-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataHome_ / "applications");
    ::setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
    ::unsetenv("XDG_DATA_DIRS");
    workspace_.emplace(connection_.get(), [this] { return accessible_; });
  }

  void TearDown() override {
    for (int32_t pid : started_) ::kill(pid, SIGTERM);
    // The started applications are gone before the next test starts its own: GTK applications
    // are single-instance on the session bus.
    for (int32_t pid : started_) {
      waitUntil([&] { return ::kill(pid, 0) != 0; }, 5);
    }
    std::filesystem::remove_all(dataHome_);
    ::unsetenv("XDG_DATA_HOME");
  }

  void writeEntry(const std::string& relativePath, const std::string& text) {
    const std::filesystem::path path = dataHome_ / "applications" / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  std::string entryPath(const std::string& relativePath) { return (dataHome_ / "applications" / relativePath).string(); }

  Outcome<int32_t> launch(const std::string& path) {
    std::optional<Outcome<int32_t>> outcome;
    workspace_->launch(path, [&](Outcome<int32_t> answer) { outcome = std::move(answer); });
    EXPECT_TRUE(outcome) << "launch did not answer before it returned";
    if (!outcome) return PlatformError{"no answer"};
    if (const int32_t* pid = std::get_if<int32_t>(&*outcome)) started_.push_back(*pid);
    return *outcome;
  }

  // Launches an entry; the launch answers once the application shows a window.
  int32_t launchAndWait(const std::string& path) {
    const Outcome<int32_t> outcome = launch(path);
    if (const PlatformError* error = std::get_if<PlatformError>(&outcome)) {
      ADD_FAILURE() << error->message;
      return 0;
    }
    const int32_t pid = std::get<int32_t>(outcome);
    const auto app = workspace_->runningApplication(pid);
    EXPECT_TRUE(app && app->policy == ActivationPolicy::regular) << "no window from " << path;
    return pid;
  }

  bool isFront(int32_t pid) {
    const std::optional<RunningApp> front = workspace_->frontApplication();
    return front && front->pid == pid;
  }

  std::unique_ptr<XConnection> connection_;
  std::filesystem::path dataHome_;
  std::vector<std::pair<int32_t, std::string>> accessible_;
  std::optional<X11Workspace> workspace_;
  std::vector<int32_t> started_;
};

TEST_F(X11WorkspaceTest, TheWidgetFactoryRunsUnderItsDesktopEntryId) {
  const int32_t pid = launchAndWait(std::string(factoryEntry));
  ASSERT_NE(pid, 0);
  const std::vector<RunningApp> apps = workspace_->runningApplications();
  auto app = std::ranges::find_if(apps, [&](const RunningApp& each) { return each.pid == pid; });
  ASSERT_NE(app, apps.end());
  EXPECT_EQ(app->bundleId, "gtk3-widget-factory");
  EXPECT_EQ(app->name, "Widget Factory");
  EXPECT_EQ(app->policy, ActivationPolicy::regular);
  EXPECT_FALSE(app->hidden);
  EXPECT_FALSE(app->terminated);
  EXPECT_EQ(workspace_->runningApplication(pid), *app);
  EXPECT_TRUE(waitUntil([&] { return isFront(pid); }));

  const std::vector<XWindow> windows = listWindows(*connection_);
  auto window = std::ranges::find_if(windows, [&](const XWindow& each) { return each.pid == pid && each.normal; });
  ASSERT_NE(window, windows.end());
  EXPECT_EQ(workspace_->bundleIdOf(*window), "gtk3-widget-factory");

  for (int64_t side : {32, 24, 16}) {
    const std::optional<Image> icon = workspace_->applicationIcon(pid, side);
    ASSERT_TRUE(icon) << side;
    EXPECT_EQ(icon->width, side);
    EXPECT_EQ(icon->height, side);
  }
}

TEST_F(X11WorkspaceTest, ApplicationsOnlyOnTheAccessibilityBusAreAccessories) {
  accessible_ = {{::getpid(), "quorl-probe"}};
  const std::vector<RunningApp> apps = workspace_->runningApplications();
  auto app = std::ranges::find_if(apps, [&](const RunningApp& each) { return each.pid == ::getpid(); });
  ASSERT_NE(app, apps.end());
  EXPECT_EQ(app->bundleId, "quorl-probe");
  EXPECT_EQ(app->name, "quorl-probe");
  EXPECT_EQ(app->policy, ActivationPolicy::accessory);
  EXPECT_EQ(workspace_->runningApplication(::getpid()), *app);
  EXPECT_FALSE(workspace_->activate(::getpid()));
  EXPECT_EQ(workspace_->runningApplication(999999999), std::nullopt);
}

TEST_F(X11WorkspaceTest, LaunchesAnEntryOfTheUserAndFindsItByItsWindowClass) {
  // Quoting and field codes in the Exec line; the window class matched through StartupWMClass.
  writeEntry("quorl/demo.desktop",
             "[Desktop Entry]\nType=Application\nName=Quorl Demo\nExec=\"gtk3-demo\" %U\n"
             "StartupWMClass=gtk3-demo\nIcon=quorl-test-icon\n");
  std::filesystem::create_directories(dataHome_ / "icons/hicolor/scalable/apps");
  std::ofstream(dataHome_ / "icons/hicolor/scalable/apps/quorl-test-icon.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10' "
         "fill='#ff0000'/></svg>";

  EXPECT_EQ(workspace_->applicationPath("quorl-demo"), entryPath("quorl/demo.desktop"));
  const int32_t pid = launchAndWait(entryPath("quorl/demo.desktop"));
  ASSERT_NE(pid, 0);
  const std::optional<RunningApp> app = workspace_->runningApplication(pid);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->bundleId, "quorl-demo");
  EXPECT_EQ(app->name, "Quorl Demo");

  // The icon comes from the SVG in the user's hicolor folder, drawn at the size asked.
  const std::optional<Image> icon = workspace_->applicationIcon(pid, 24);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 24);
  EXPECT_EQ((std::vector<uint8_t>(icon->rgba.begin() + 12 * 24 * 4, icon->rgba.begin() + 12 * 24 * 4 + 4)),
            (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(workspace_->fileIcon(entryPath("quorl/demo.desktop"), 16)->width, 16);
}

TEST_F(X11WorkspaceTest, AProcessLaunchedFromAnEntryBelongsToItWhenNoEntryMatchesItsWindows) {
  // With the system's entry deleted, gtk3-demo's window class matches no entry.
  writeEntry("gtk3-demo.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nExec=gtk3-demo\nHidden=true\n");
  writeEntry("quorl-other.desktop", "[Desktop Entry]\nType=Application\nName=Other Name\nExec=gtk3-demo\n");
  const int32_t pid = launchAndWait(entryPath("quorl-other.desktop"));
  ASSERT_NE(pid, 0);
  const std::optional<RunningApp> app = workspace_->runningApplication(pid);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->bundleId, "quorl-other");
  EXPECT_EQ(app->name, "Other Name");
  const std::vector<XWindow> windows = listWindows(*connection_);
  auto window = std::ranges::find_if(windows, [&](const XWindow& each) { return each.pid == pid && each.normal; });
  ASSERT_NE(window, windows.end());
  EXPECT_EQ(workspace_->bundleIdOf(*window), "quorl-other");
}

TEST_F(X11WorkspaceTest, ActivateBringsAnApplicationToTheFrontAndUnhideShowsItAgain) {
  const int32_t factory = launchAndWait(std::string(factoryEntry));
  const int32_t demo = launchAndWait("/usr/share/applications/gtk3-demo.desktop");
  ASSERT_NE(factory, 0);
  ASSERT_NE(demo, 0);
  ASSERT_TRUE(waitUntil([&] { return isFront(demo); }));

  EXPECT_TRUE(workspace_->activate(factory));
  EXPECT_TRUE(waitUntil([&] { return isFront(factory); }, 5));
  // Raised too: the factory's window is the front-most managed window.
  const std::vector<XWindow> windows = listWindows(*connection_);
  auto top = std::ranges::find_if(windows, [](const XWindow& window) { return window.normal; });
  ASSERT_NE(top, windows.end());
  EXPECT_EQ(top->pid, factory);

  // Minimized by the window manager, as a person would.
  const std::vector<XWindow> before = listWindows(*connection_);
  for (const XWindow& window : before) {
    if (window.pid == factory && window.normal) {
      ASSERT_EQ(std::system(("xdotool windowminimize " + std::to_string(window.id)).c_str()), 0);
    }
  }
  ASSERT_TRUE(waitUntil([&] { return workspace_->runningApplication(factory)->hidden; }, 5));
  EXPECT_TRUE(workspace_->unhide(factory));
  EXPECT_TRUE(waitUntil([&] { return !workspace_->runningApplication(factory)->hidden && isFront(factory); }, 5));
}

TEST_F(X11WorkspaceTest, InstalledEntriesAndFolders) {
  writeEntry("quorl-visible.desktop", "[Desktop Entry]\nType=Application\nName=Visible\nExec=true\n");
  writeEntry("quorl-nodisplay.desktop", "[Desktop Entry]\nType=Application\nName=Quiet\nExec=true\nNoDisplay=true\n");
  writeEntry("quorl-tryexec.desktop", "[Desktop Entry]\nType=Application\nName=T\nExec=x\nTryExec=/no/such/program\n");
  writeEntry("quorl-link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.com\n");
  writeEntry("notes.txt", "not an entry");
  // A Hidden entry of the user deletes the system's entry of the same id.
  writeEntry("gtk3-demo.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nExec=gtk3-demo\nHidden=true\n");

  const std::string home = (dataHome_ / "applications").string();
  const std::vector<std::string> folders = workspace_->applicationFolders();
  EXPECT_EQ(folders, (std::vector<std::string>{home, "/usr/local/share/applications", "/usr/share/applications"}));
  EXPECT_EQ(workspace_->bundleSuffix(), ".desktop");

  EXPECT_EQ(workspace_->listFolder(home), (std::vector<std::string>{"notes.txt", "quorl-visible.desktop"}));
  const std::optional<std::vector<std::string>> system = workspace_->listFolder("/usr/share/applications");
  ASSERT_TRUE(system);
  EXPECT_EQ(std::ranges::count(*system, "gtk3-widget-factory.desktop"), 0) << "NoDisplay is not listed";
  EXPECT_EQ(std::ranges::count(*system, "gtk3-demo.desktop"), 0) << "deleted by the user";
  EXPECT_EQ(workspace_->listFolder("/no/such/folder"), std::nullopt);

  // NoDisplay entries are still found by id; deleted and non-application ones are not.
  EXPECT_EQ(workspace_->applicationPath("gtk3-widget-factory"), std::string(factoryEntry));
  EXPECT_EQ(workspace_->applicationPath("quorl-nodisplay"), entryPath("quorl-nodisplay.desktop"));
  EXPECT_EQ(workspace_->applicationPath("gtk3-demo"), std::nullopt);
  EXPECT_EQ(workspace_->applicationPath("quorl-link"), std::nullopt);
  EXPECT_EQ(workspace_->applicationPath("nothing"), std::nullopt);

  EXPECT_EQ(workspace_->bundle(std::string(factoryEntry)), (BundleInfo{"gtk3-widget-factory", "Widget Factory"}));
  EXPECT_EQ(workspace_->bundle(entryPath("quorl-visible.desktop")), (BundleInfo{"quorl-visible", "Visible"}));
  EXPECT_EQ(workspace_->bundle(entryPath("quorl-link.desktop")), std::nullopt);
  EXPECT_EQ(workspace_->bundle(entryPath("notes.txt")), std::nullopt);

  // A new entry is seen at once.
  writeEntry("quorl-new.desktop", "[Desktop Entry]\nType=Application\nName=New\nExec=true\n");
  EXPECT_EQ(workspace_->applicationPath("quorl-new"), entryPath("quorl-new.desktop"));
}

TEST_F(X11WorkspaceTest, EntriesThatCannotStartFailWithAClearMessage) {
  writeEntry("quorl-bad-quote.desktop", "[Desktop Entry]\nType=Application\nName=B\nExec=\"gtk3-demo\n");
  writeEntry("quorl-missing.desktop", "[Desktop Entry]\nType=Application\nName=M\nExec=quorl-no-such-program --x\n");
  writeEntry("quorl-terminal.desktop", "[Desktop Entry]\nType=Application\nName=T\nExec=vi\nTerminal=true\n");
  writeEntry("quorl-no-exec.desktop", "[Desktop Entry]\nType=Application\nName=N\n");
  writeEntry("quorl-fails.desktop", "[Desktop Entry]\nType=Application\nName=F\nExec=false\n");
  writeEntry("quorl-killed.desktop", "[Desktop Entry]\nType=Application\nName=K\nExec=sh -c \"kill -9 \\\\$\\\\$\"\n");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {entryPath("quorl-bad-quote.desktop"), ": the Exec line has an unterminated quote."},
      {entryPath("quorl-missing.desktop"), ": quorl-no-such-program: No such file or directory."},
      {entryPath("quorl-terminal.desktop"), ": it runs in a terminal."},
      {entryPath("quorl-no-exec.desktop"), ": it has no Exec line."},
      {entryPath("quorl-fails.desktop"), ": false exited with status 1."},
      {entryPath("quorl-killed.desktop"), ": sh was ended by signal 9."},
      {"/etc/hostname", ": it is not a desktop entry."},
  };
  for (const auto& [path, reason] : cases) {
    const Outcome<int32_t> outcome = launch(path);
    ASSERT_TRUE(std::holds_alternative<PlatformError>(outcome)) << path;
    EXPECT_EQ(std::get<PlatformError>(outcome).message, "The desktop entry " + path + " can't be started" + reason);
  }
  EXPECT_EQ(std::get<PlatformError>(launch("/no/such.desktop")).message,
            "The desktop entry /no/such.desktop can't be read.");
}

TEST(X11WorkspaceWithoutServer, AnswersEmptyWhereTheServerIsNeeded) {
  X11Workspace workspace(nullptr, [] { return std::vector<std::pair<int32_t, std::string>>{}; });
  EXPECT_TRUE(workspace.runningApplications().empty());
  EXPECT_EQ(workspace.frontApplication(), std::nullopt);
  EXPECT_EQ(workspace.runningApplication(::getpid()), std::nullopt);
  EXPECT_FALSE(workspace.activate(::getpid()));
  EXPECT_FALSE(workspace.unhide(::getpid()));
  EXPECT_EQ(workspace.applicationIcon(::getpid(), 32), std::nullopt);
  EXPECT_FALSE(workspace.applicationFolders().empty());
  EXPECT_TRUE(workspace.hostName());
  std::optional<Outcome<int32_t>> outcome;
  workspace.launch(std::string(factoryEntry), [&](Outcome<int32_t> answer) { outcome = std::move(answer); });
  ASSERT_TRUE(outcome);
  EXPECT_EQ(std::get<PlatformError>(*outcome).message,
            "The desktop entry " + std::string(factoryEntry) + " can't be started: there is no X display to show it on.");
}

}  // namespace
}  // namespace quorl
