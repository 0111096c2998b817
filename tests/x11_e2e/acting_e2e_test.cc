// Acting on a real desktop through the binary: clicks, typing, key combinations, scrolling and
// dragging reach GTK applications through XTest, behind the guard; applications are opened and
// brought to the front.

#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../fixtures/launched_app.h"
#include "desktop.h"

namespace quorl {
namespace {

JSON withRef(int64_t ref, JSON params = JSON::object()) {
  params.set("ref", ref);
  return params;
}

class Acting : public FixtureWindowTest {
 protected:
  int64_t password = refOf(outline, R"(- password field "Password" \[ref=\d+\].*)");
  int64_t remember = refOf(outline, R"(- checkbox "Remember me" \[ref=\d+\].*)");
  int64_t press = refOf(outline, R"(- button "Press me" \[ref=\d+\].*)");
};

TEST_F(Acting, ClicksByRefToggleAndPress) {
  EXPECT_EQ(desktop.result("click", allowed(withRef(remember))).find("kind")->write(), R"("toggle")");
  EXPECT_NO_THROW(refOf(desktop.outline(fixtureId), R"(- checkbox "Remember me" \[ref=\d+\] \(checked.*\))"));

  desktop.result("click", allowed(withRef(press, JSON::object({{"count", 2}}))));
  EXPECT_NE(desktop.outline(fixtureId).find(R"(- text "Pressed 2")"), std::string::npos);
}

TEST_F(Acting, ARightClickOpensTheContextMenuThatTheNextReadShows) {
  desktop.result("click", allowed(withRef(name, JSON::object({{"button", "right"}}))));
  const std::string menu = desktop.outline(fixtureId);
  EXPECT_NO_THROW(refOf(menu, R"(\s*- menu item "Select All" \[ref=\d+\].*)")) << menu;
  desktop.result("key", allowed(JSON::object({{"key", "escape"}})));
}

TEST_F(Acting, TypedTextArrivesExactlyWhateverTheCharacters) {
  const std::string text = "Zoë Ærø ß — Ελληνικά 東京 🎉👍🏽";
  const JSON typed = desktop.result("type", allowed(withRef(name, JSON::object({{"text", text}, {"submit", true}}))));
  EXPECT_EQ(typed.find("chars")->write(), "26");
  const std::string after = desktop.outline(fixtureId);
  EXPECT_NE(after.find("\"Name\" [ref=" + std::to_string(name) + "] (focused): \"" + text + "\""), std::string::npos) << after;
}

TEST_F(Acting, KeyCombinationsSelectAllAndMoveTheFocusBack) {
  desktop.result("type", allowed(withRef(name, JSON::object({{"text", "draft"}}))));
  desktop.result("key", allowed(JSON::object({{"key", "ctrl+a"}})));
  desktop.result("type", allowed(JSON::object({{"text", "final"}})));
  desktop.result("key", allowed(JSON::object({{"key", "tab"}})));
  desktop.result("key", allowed(JSON::object({{"key", "shift+tab"}})));
  const std::string after = desktop.outline(fixtureId);
  EXPECT_NE(after.find(R"(- text field "Name" [ref=1] (focused): "final")"), std::string::npos) << after;
}

TEST_F(Acting, TheGuardRefusesThePasswordFieldAndNothingReachesIt) {
  const JSON refused = desktop.ask("type", allowed(withRef(password, JSON::object({{"text", "leak"}}))));
  EXPECT_EQ(errorOf(refused), "refused/secure_field") << refused.write();
  EXPECT_EQ(desktop.outline(fixtureId).find("leak"), std::string::npos);
}

TEST_F(Acting, ScrollingByLinesAndByPixelsMovesTheVisibleRows) {
  const Rect window = fixture.window().bounds;
  const JSON overList = JSON::object({{"x", window.x + window.width / 2}, {"y", window.y + window.height - 60}});
  ASSERT_NE(outline.find(R"(- cell "Row 1" [ref=)"), std::string::npos) << outline;

  JSON lines = allowed(overList);
  lines.set("direction", "down");
  lines.set("amount", 10);
  desktop.result("scroll", lines);
  const std::string byLines = desktop.outline(fixtureId);
  EXPECT_EQ(byLines.find(R"(- cell "Row 1" [ref=)"), std::string::npos) << byLines;

  JSON pixels = allowed(overList);
  pixels.set("direction", "down");
  desktop.result("scroll", pixels);
  const std::string byPixels = desktop.outline(fixtureId);
  EXPECT_NE(byPixels, byLines);
  EXPECT_EQ(byPixels.find(R"(- cell "Row 11" [ref=)"), std::string::npos) << byPixels;
}

TEST(ActingOnTheFactory, DraggingASliderChangesItsValue) {
  LaunchedApp factory({"gtk3-widget-factory"});
  Desktop desktop;
  const std::string before = desktop.outlineWith(factoryId, "slider");
  const int64_t slider = refOf(before, R"(- slider \[ref=\d+\]: "50")");
  const JSON frame = *desktop.result("inspect", Desktop::allowing(factoryId, withRef(slider))).find("frame");
  const double x = *frame.find("x")->asDouble(), width = *frame.find("width")->asDouble();
  const double y = *frame.find("y")->asDouble() + *frame.find("height")->asDouble() / 2;
  JSON drag = Desktop::allowing(factoryId);
  drag.set("from", JSON::object({{"x", x + width / 2}, {"y", y}}));
  drag.set("to", JSON::object({{"x", x + width * 0.8}, {"y", y}}));
  desktop.result("drag", drag);
  const std::string after = desktop.outline(factoryId);
  EXPECT_EQ(after.find("- slider [ref=" + std::to_string(slider) + "]: \"50\""), std::string::npos) << after;
}

// A desktop entry for the fixture in a private data folder, seen by the binary started after it.
class FixtureEntry {
 public:
  FixtureEntry() : folder_(std::filesystem::temp_directory_path() / ("quorl-entries-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_ / "applications");
    std::ofstream(folder_ / "applications" / "org.quorl.Fixture.desktop")
        << "[Desktop Entry]\nType=Application\nName=Quorl Fixture\nExec=/usr/bin/python3 \"" QUORL_SOURCE_DIR
           "/tests/fixtures/x11/fixture_app.py\"\n";
    setenv("XDG_DATA_HOME", folder_.c_str(), 1);
  }
  ~FixtureEntry() {
    unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(folder_);
  }

 private:
  std::filesystem::path folder_;
};

// Ends the processes that show windows of an application the binary opened.
void endApplication(const std::string& applicationId) {
  std::unique_ptr<XConnection> connection = XConnection::open();
  for (const XWindow& window : listWindows(*connection)) {
    if (window.applicationId == applicationId && window.pid) kill(*window.pid, SIGKILL);
  }
}

TEST(Applications, OpenActivateAndTheGuardWhileAnotherAppIsInFront) {
  FixtureEntry entry;
  LaunchedApp factory({"gtk3-widget-factory"});
  Desktop desktop;
  EXPECT_EQ(desktop.result("open", JSON::object({{"bundleId", fixtureId}})).write(), R"({"front":true,"running":true})");
  const std::string outline = desktop.outlineWith(fixtureId, "Remember me");
  const int64_t remember = refOf(outline, R"(- checkbox "Remember me" \[ref=\d+\] \(unchecked\))");

  EXPECT_EQ(desktop.result("activate", JSON::object({{"bundleId", factoryId}})).write(), R"({"front":true,"running":true})");
  const JSON refused = desktop.ask("click", Desktop::allowing(fixtureId, withRef(remember)));
  EXPECT_EQ(errorOf(refused), "refused/app_in_the_way") << refused.write();

  EXPECT_EQ(desktop.result("activate", JSON::object({{"bundleId", fixtureId}})).write(), R"({"front":true,"running":true})");
  EXPECT_NO_THROW(refOf(desktop.outline(fixtureId), R"(- checkbox "Remember me" \[ref=\d+\] \(unchecked\))"));
  endApplication(fixtureId);
}

TEST_F(Acting, CancellingALongTypeStopsItBetweenPieces) {
  JSON type = allowed(withRef(name, JSON::object({{"text", std::string(400, 'x') + "\n" + std::string(400, 'y')}})));
  type.set("id", 500);
  type.set("cmd", "type");
  desktop.session().send(type.write());
  desktop.session().send(R"({"id":501,"cmd":"cancel","target":500})");
  std::string cancelled;
  for (int line = 0; line < 2; ++line) {
    const JSON response = JSON::parse(desktop.session().readLine(60).value());
    if (response.find("id")->write() == "500") cancelled = errorOf(response);
  }
  EXPECT_EQ(cancelled, "cancelled");
  EXPECT_EQ(desktop.outline(fixtureId).find(std::string(400, 'y')), std::string::npos);
}

}  // namespace
}  // namespace quorl
