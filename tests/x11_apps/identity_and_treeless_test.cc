// One id per application however it was started, and applications without an accessibility
// tree: what "apps", "app_info", "read" and "click" answer for them.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "real_apps.h"

namespace quorl {
namespace {

constexpr const char* editorId = "org.example.Editor";

std::vector<std::string> editorCommand() { return {"/usr/bin/python3", fixturePath("apps/editor.py")}; }

// A reverse-DNS desktop entry for the editor, as distributions install them: Exec names the
// program, no StartupWMClass; the window says only WM_CLASS "editor", "Editor".
void installEditorEntry() {
  const std::filesystem::path folder = RealApps::shared().home() / ".local/share/applications";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "org.example.Editor.desktop")
      << "[Desktop Entry]\nType=Application\nName=Example Editor\nExec=/usr/bin/python3 " << fixturePath("apps/editor.py")
      << "\n";
}

// The entries of "apps" with this bundle id.
int listedTimes(Desktop& desktop, const std::string& bundleId) {
  int times = 0;
  const JSON listing = desktop.result("apps");
  for (const JSON& app : *listing.find("apps")->asArray()) {
    if (*app.find("bundleId")->asString() == bundleId) ++times;
  }
  return times;
}

TEST(OneIdPerApplication, AnEditorStartedByHandIsItsEntryEverywhereAndListedOnce) {
  installEditorEntry();
  LaunchedApp first(editorCommand());
  LaunchedApp second(editorCommand());
  Desktop desktop;
  EXPECT_EQ(listedTimes(desktop, editorId), 1);
  const JSON read = desktop.result("read", Desktop::allowing(editorId));
  EXPECT_EQ(read.find("app")->write(), R"({"bundleId":"org.example.Editor","name":"Example Editor"})");
  EXPECT_NE(read.find("outline")->asString()->find("Editor text"), std::string::npos) << read.write();
  const JSON capture = desktop.result("capture", Desktop::allowing(editorId));
  EXPECT_EQ(*capture.find("app")->find("bundleId")->asString(), editorId);

  for (const char* query : {"org.example.Editor", "Example Editor", "org.example.Editor.desktop", "example editor"}) {
    const JSON info = desktop.result("app_info", JSON::object({{"app", query}}));
    EXPECT_EQ(*info.find("bundleId")->asString(), editorId) << query;
    EXPECT_EQ(info.find("running")->write(), "true") << query;
  }
}

TEST(OneIdPerApplication, AppInfoFindsAnInstalledApplicationByItsName) {
  Desktop desktop;
  const JSON info = desktop.result("app_info", JSON::object({{"app", "UXTerm"}}));
  EXPECT_EQ(info.find("found")->write(), "true") << info.write();
  EXPECT_EQ(*info.find("bundleId")->asString(), "debian-uxterm");
  EXPECT_EQ(info.find("running")->write(), "false");
}

TEST(WithoutATree, AReadOfXTermSaysSoAndAClickInItGoesThrough) {
  const RealAppSetup& setup = setupOf(RealApp::xterm);
  const LaunchedApp& xterm = RealApps::shared().start(RealApp::xterm);
  Desktop desktop;
  bringToFront(desktop, setup);
  const JSON read = desktop.ask("read", Desktop::allowing(setup.bundleId));
  ASSERT_EQ(errorOf(read), "failed") << read.write();
  EXPECT_EQ(read.find("error")->find("message")->write(),
            R"("XTerm exposes no accessibility tree: use capture and click at x, y")");

  const Rect window = xterm.window().bounds;
  const JSON click = desktop.ask(
      "click", Desktop::allowing(setup.bundleId, JSON::object({{"x", window.x + window.width / 2},
                                                                {"y", window.y + window.height / 2}})));
  ASSERT_EQ(errorOf(click), "ok") << click.write();
  // The click gave the terminal the keyboard: typed commands reach its shell.
  const std::filesystem::path mark = RealApps::shared().home() / "xterm-typed";
  desktop.result("type", Desktop::allowing(setup.bundleId, JSON::object({{"text", "touch " + mark.string() + "\n"}})));
  for (int attempt = 0; attempt < 40 && !std::filesystem::exists(mark); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(std::filesystem::exists(mark));
}

TEST(WithoutATree, AQtApplicationWithoutItsTreeIsToldHowToShowIt) {
  // Qt builds no tree when it finds no screen reader at its start and is not told to. Here the
  // session bus, through which it finds the accessibility bus, is out of its reach: the same, in
  // effect, as a desktop where accessibility was off when it started (Qt also starts its tree
  // when accessibility is turned on later, which this session may do at any time).
  LaunchedApp qt({"env", "-u", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                  "QT_QPA_PLATFORM=xcb", "/usr/bin/python3", fixturePath("apps/qt_app.py"), "--name", "quorl-qt-plain"});
  Desktop desktop;
  desktop.result("activate", JSON::object({{"bundleId", "quorl-qt-plain"}}));
  const JSON read = desktop.ask("read", Desktop::allowing("quorl-qt-plain"));
  ASSERT_EQ(errorOf(read), "failed") << read.write();
  EXPECT_EQ(read.find("error")->find("message")->write(),
            R"("quorl-qt-plain exposes no accessibility tree (Qt applications expose it only when started with )"
            R"(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1): use capture and click at x, y")");
}

}  // namespace
}  // namespace quorl
