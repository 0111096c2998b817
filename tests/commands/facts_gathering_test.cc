#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "desk.h"
#include "guard/facts.h"

namespace quorl {
namespace {

const AppRef editor{"com.example.editor", "Editor"};
const AppRef mail{"com.example.mail", "Mail"};
const DisplayInfo display{1, {0, 0, 1440, 900}, 2};

double number(const JSON& facts, std::string_view key) {
  const JSON* value = facts.find(key);
  EXPECT_NE(value, nullptr) << key << " in " << facts.write();
  return value ? value->asDouble().value_or(NAN) : NAN;
}

TEST(FactsTest, GathersTheDesktopBeforeAnyInputOfOurs) {
  Desk desk;
  desk.sim.setIdle(2.5);
  Facts expected;
  expected.front = editor;
  expected.window = "Draft";
  expected.pointer = Point{900, 700};
  expected.underPointer = editor;
  expected.displays = {display};
  expected.hidIdleSec = 2.5;
  expected.accessibility = true;
  expected.screenRecording = true;
  EXPECT_EQ(desk.handler.facts(), expected.json());
  // The whole idle time is the person's.
  EXPECT_EQ(number(*desk.handler.facts(), "personInputAgoSec"), 2.5);
}

TEST(FactsTest, SessionAndPermissionsAsTheDesktopReportsThem) {
  Desk desk;
  desk.sim.update([](Scene& scene) {
    scene.secureInput = true;
    scene.locked = true;
    scene.screenRecording = false;
  });
  JSON facts = *desk.handler.facts();
  EXPECT_EQ(*facts.find("secureInput"), JSON(true));
  EXPECT_EQ(*facts.find("screenLocked"), JSON(true));
  EXPECT_EQ(facts.find("permissions")->write(), R"({"accessibility":true,"screenRecording":false})");
}

TEST(FactsTest, OurInputIsToldFromAPersonsInput) {
  Desk desk;
  desk.call(request("click", R"("x":40,"y":140,)" + std::string(allowEditor)));
  // Just after our click: the last input is ours.
  JSON facts = desk.lastFacts;
  EXPECT_EQ(facts.find("agentPointer")->write(), R"({"x":40,"y":140})");
  EXPECT_EQ(facts.find("pointer")->write(), R"({"x":40,"y":140})");
  EXPECT_EQ(*facts.find("pointerMoved"), JSON(false));
  const double sinceClick = number(facts, "agentInputAgoSec");
  EXPECT_EQ(sinceClick, number(facts, "hidIdleSec"));
  EXPECT_LT(sinceClick, 0.25);
  EXPECT_EQ(facts.find("personInputAgoSec"), nullptr);

  // Five seconds later a person moves the pointer by two points: not moved, but a person's input.
  desk.sim.sleep(5);
  desk.sim.setIdle(0.01);
  desk.sim.update([](Scene& scene) { scene.pointer = Point{42, 140}; });
  facts = *desk.handler.facts();
  EXPECT_NEAR(number(facts, "agentInputAgoSec"), sinceClick + 5, 0.0015);
  EXPECT_EQ(number(facts, "personInputAgoSec"), 0.01);
  EXPECT_EQ(*facts.find("pointerMoved"), JSON(false));

  desk.sim.update([](Scene& scene) { scene.pointer = Point{42.5, 140}; });
  EXPECT_EQ(*desk.handler.facts()->find("pointerMoved"), JSON(true));
}

TEST(FactsTest, AFrontAppWithoutAnOrdinaryWindowHasNoWindowTitle) {
  Desk desk;
  desk.sim.update([](Scene& scene) {
    for (auto& window : scene.windows) window->layer = 8;
  });
  JSON facts = *desk.handler.facts();
  EXPECT_EQ(facts.find("front")->write(), editor.json().write());
  EXPECT_EQ(facts.find("window"), nullptr);
}

TEST(FactsTest, AFrontAppWithoutBundleIdHasAWindowTitleButNoFront) {
  Desk desk(R"({
    "displays": [{"id": 1, "frame": [0, 0, 1000, 1000]}],
    "apps": [{"name": "helperd", "pid": 300}],
    "windows": [{"pid": 300, "title": "Helper", "bounds": [0, 0, 500, 500]}]
  })");
  JSON facts = *desk.handler.facts();
  EXPECT_EQ(facts.find("front"), nullptr);
  EXPECT_EQ(*facts.find("window"), JSON("Helper"));
}

TEST(FactsTest, TheAppUnderThePointerComesFromTheHitTestElseFromTheWindowList) {
  // A transparent window of a process without bundle id lies over Mail's window.
  const std::string_view scene = R"({
    "displays": [{"id": 1, "frame": [0, 0, 1000, 1000]}],
    "apps": [{"bundleId": "com.example.mail", "name": "Mail", "pid": 200}, {"name": "helperd", "pid": 300}],
    "windows": [{"pid": 300, "bounds": [0, 0, 500, 500], "alpha": 0},
                {"app": "com.example.mail", "bounds": [0, 0, 800, 800]}],
    "pointer": [100, 100]
  })";
  Desk trusted(scene);
  // The hit test names the helper, which is no application: the window list is not asked.
  EXPECT_EQ(trusted.handler.facts()->find("underPointer"), nullptr);

  Desk untrusted(scene);
  untrusted.sim.update([](Scene& scene) { scene.accessibility = false; });
  EXPECT_EQ(untrusted.handler.facts()->find("underPointer")->write(), mail.json().write());

  // Outside every window there is nothing under the pointer either way.
  untrusted.sim.update([](Scene& scene) { scene.pointer = Point{900, 900}; });
  EXPECT_EQ(untrusted.handler.facts()->find("underPointer"), nullptr);
  untrusted.sim.update([](Scene& scene) { scene.pointer.reset(); });
  JSON facts = *untrusted.handler.facts();
  EXPECT_EQ(facts.find("pointer"), nullptr);
  EXPECT_EQ(facts.find("underPointer"), nullptr);
}

}  // namespace
}  // namespace quorl
