// Reading a real desktop through the binary: outlines, inspection, facts, applications and
// capture of GTK applications, and applications that stop answering or die during a read.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "../fixtures/launched_app.h"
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

TEST(Seeing, CaptureIsAPngOfTheDisplay) {
  LaunchedApp fixture(fixtureApp());
  Desktop desktop;
  const JSON capture = desktop.result("capture", Desktop::allowing(fixtureId));
  EXPECT_EQ(capture.find("png")->asString()->rfind("iVBORw0KGgo", 0), 0u);
  EXPECT_EQ(capture.find("app")->write(), R"({"bundleId":"org.quorl.Fixture","name":"fixture_app.py"})");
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
    const std::string fd = std::to_string(ready[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) throw std::runtime_error("no Xvfb");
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
