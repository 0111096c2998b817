// Reading a real desktop through the binary: outlines, inspection, facts, applications and
// capture of GTK applications, and applications that stop answering or die during a read.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "../fixtures/decoded_png.h"
#include "../fixtures/launched_app.h"
#include "../fixtures/programs.h"
#include "desktop.h"

namespace quorl {
namespace {

TEST(Seeing, TheWidgetFactoryReadInspectedAndInTheFacts) {
  LaunchedApp factory({"gtk3-widget-factory"});
  Desktop desktop;
  const std::string outline = desktop.outlineWith(factoryId, "checkbutton");
  const int64_t checkBox = refOf(outline, R"(\s*- checkbox "checkbutton" \[ref=\d+\] \(unchecked\))");
  EXPECT_NO_THROW(refOf(outline, R"(\s*- checkbox "checkbutton" \[ref=\d+\] \(checked\))")) << outline;
  EXPECT_NO_THROW(refOf(outline, R"(\s*- text field \[ref=\d+\]: "entry")")) << outline;
  EXPECT_NO_THROW(refOf(outline, R"(\s*- button "link button" \[ref=\d+\])")) << outline;

  const JSON inspected = desktop.result("inspect", Desktop::allowing(factoryId, JSON::object({{"ref", checkBox}})));
  EXPECT_EQ(inspected.find("role")->write(), R"("AXCheckBox")");
  EXPECT_EQ(inspected.find("kind")->write(), R"("toggle")");
  EXPECT_EQ(inspected.find("name")->write(), R"("checkbutton")");
  EXPECT_EQ(inspected.find("app")->write(), R"({"bundleId":"gtk3-widget-factory","name":"Widget Factory"})");

  // The element at the centre of the check box's frame is the check box (or its label inside it).
  const JSON& frame = *inspected.find("frame");
  const double x = *frame.find("x")->asDouble() + *frame.find("width")->asDouble() / 2;
  const double y = *frame.find("y")->asDouble() + *frame.find("height")->asDouble() / 2;
  const JSON at = desktop.result("inspect_at", JSON::object({{"x", x}, {"y", y}}));
  EXPECT_EQ(at.find("app")->write(), R"({"bundleId":"gtk3-widget-factory","name":"Widget Factory"})");
  EXPECT_EQ(at.find("name")->write(), R"("checkbutton")") << at.write();

  const JSON response = desktop.ask("facts");
  const JSON& facts = *response.find("facts");
  EXPECT_EQ(facts.find("front")->write(), R"({"bundleId":"gtk3-widget-factory","name":"Widget Factory"})");
  EXPECT_TRUE(facts.find("window")->isString());
  EXPECT_EQ(facts.find("displays")->write(), R"([{"frame":{"height":800,"width":1280,"x":0,"y":0},"id":)" +
                                                 facts.find("displays")->asArray()->at(0).find("id")->write() +
                                                 R"(,"scale":1}])");
  EXPECT_EQ(facts.find("permissions")->write(), R"({"accessibility":true,"screenRecording":true})");
  EXPECT_EQ(facts.find("layoutHash")->asString()->size(), 16u);
  EXPECT_TRUE(facts.find("hidIdleSec")->asDouble().has_value());

  const JSON apps = desktop.result("apps");
  ASSERT_EQ(apps.find("apps")->asArray()->size(), 1u) << apps.write();
  const JSON& app = apps.find("apps")->asArray()->at(0);
  EXPECT_EQ(app.find("bundleId")->write(), R"("gtk3-widget-factory")");
  EXPECT_EQ(app.find("active")->write(), "true");
  EXPECT_EQ(app.find("icon")->asString()->rfind("data:image/png;base64,", 0), 0u);

  const JSON info = desktop.result("app_info", JSON::object({{"app", "Widget Factory"}}));
  EXPECT_EQ(info.find("bundleId")->write(), R"("gtk3-widget-factory")") << info.write();
  EXPECT_EQ(info.find("running")->write(), "true");
}

TEST(Seeing, TheFocusedFieldAndThePasswordField) {
  LaunchedApp fixture(fixtureApp());
  Desktop desktop;
  const std::string outline = desktop.outlineWith(fixtureId, "Remember me");
  EXPECT_NO_THROW(refOf(outline, R"(- text field "Name" \[ref=\d+\] \(focused\) placeholder "Your name")")) << outline;
  // The password field's text is never read, so the outline shows no value for it.
  EXPECT_NO_THROW(refOf(outline, R"(- password field "Password" \[ref=\d+\])")) << outline;
  EXPECT_EQ(outline.find("hunter2"), std::string::npos);
  // Of the 5000 rows only those showing are read.
  EXPECT_NE(outline.find(R"(- cell "Row 1" [ref=)"), std::string::npos) << outline;
  EXPECT_EQ(outline.find(R"(- cell "Row 500" [ref=)"), std::string::npos) << outline;

  EXPECT_EQ(desktop.result("inspect_focused").write(),
            R"({"app":{"bundleId":"org.quorl.Fixture","name":"fixture_app.py"},"kind":"text_field","role":"AXTextField","secure":false,"textField":true})");
}

std::vector<std::string> colorWindow(const std::string& appId, const std::string& color, const std::string& geometry) {
  return {"/usr/bin/python3", QUORL_SOURCE_DIR "/tests/fixtures/x11/color_window.py", "--title", appId,
          "--app-id", appId, "--color", color, "--geometry", geometry};
}

TEST(Seeing, CaptureShowsTheAllowedApplicationOnlyEvenWhereAnotherCoversIt) {
  LaunchedApp red(colorWindow("org.quorl.Red", "#ff0000", "400x300+100+100"));
  LaunchedApp green(colorWindow("org.quorl.Green", "#00ff00", "200x200+350+300"));
  Desktop desktop;
  const JSON capture = desktop.result("capture", Desktop::allowing("org.quorl.Red"));
  EXPECT_EQ(capture.find("app")->write(), R"({"bundleId":"org.quorl.Red","name":"color_window.py"})");
  const Decoded image = decodePng(*capture.find("png")->asString());
  const double scale = static_cast<double>(image.width) / 1280;
  auto pixel = [&](const Point& point) { return image.at(point.x * scale, point.y * scale); };
  const Rect covered = red.window().bounds;
  const Rect over = green.window().bounds;
  using RGB = std::array<uint8_t, 3>;
  EXPECT_EQ(pixel({covered.x + 20, covered.y + 20}), (RGB{255, 0, 0}));
  // Where the other application's window covers it on the screen, the allowed window still shows.
  EXPECT_EQ(pixel({over.x + 20, covered.y + covered.height - 20}), (RGB{255, 0, 0}));
  EXPECT_EQ(pixel({over.x + over.width - 20, over.y + over.height - 20}), (RGB{0, 0, 0}));
  EXPECT_EQ(pixel({1200, 700}), (RGB{0, 0, 0}));
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    ASSERT_FALSE(image.rgba[i] < 64 && image.rgba[i + 1] > 192 && image.rgba[i + 2] < 64) << "a green pixel at " << i / 4;
  }
}

TEST(Seeing, AnApplicationThatStopsAnsweringOrDiesCostsOnlyItsTimeOut) {
  LaunchedApp fixture(fixtureApp());
  Desktop desktop;
  desktop.outlineWith(fixtureId, "Remember me");

  kill(fixture.pid(), SIGSTOP);
  const JSON frozen = desktop.ask("read", Desktop::allowing(fixtureId), 60);
  EXPECT_TRUE(frozen.find("id")) << frozen.write();
  EXPECT_EQ(errorOf(desktop.ask("hello")), "ok");
  kill(fixture.pid(), SIGCONT);
  EXPECT_NE(desktop.outline(fixtureId).find("Remember me"), std::string::npos);

  desktop.session().send(Desktop::allowing(fixtureId, JSON::object({{"id", 900}, {"cmd", "read"}})).write());
  kill(fixture.pid(), SIGKILL);
  const std::optional<std::string> answer = desktop.session().readLine(60);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(JSON::parse(*answer).find("id")->write(), "900");
  EXPECT_EQ(errorOf(desktop.ask("apps")), "ok");
}

// A display of its own for the test, which it can take away.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = startProgram({"Xvfb", "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp"});
    if (pid_ < 0) throw std::runtime_error("no Xvfb");
    close(ready[1]);
    char number[16] = {};
    const ssize_t got = read(ready[0], number, sizeof number - 1);
    close(ready[0]);
    if (got <= 0) throw std::runtime_error("Xvfb gave no display number");
    name_ = ":" + std::to_string(std::atoi(number));
  }
  ~PrivateDisplay() { end(); }
  const std::string& name() const { return name_; }
  void end() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

TEST(Seeing, AnXServerThatGoesAwayEndsTheProcessWithStatusOne) {
  PrivateDisplay display;
  const std::string session = std::getenv("DISPLAY");
  setenv("DISPLAY", display.name().c_str(), 1);
  Desktop desktop;
  setenv("DISPLAY", session.c_str(), 1);
  EXPECT_EQ(errorOf(desktop.ask("hello")), "ok");
  display.end();
  desktop.session().send(R"({"id":2,"cmd":"facts"})");
  EXPECT_EQ(desktop.session().exitStatus(30), 1);
}

}  // namespace
}  // namespace quorl
