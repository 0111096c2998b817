#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "desk.h"

namespace quorl {
namespace {

constexpr std::string_view mailInTheWay = R"({"app":{"bundleId":"com.example.mail","name":"Mail"},"code":"app_in_the_way"})";
constexpr std::string_view needsApproval = R"({"code":"needs_approval","stage":"at_action"})";

// The mouse events a single left click at x,y posts.
Lines leftClick(std::string_view xy) {
  const std::string at(xy);
  return {"mouse moved " + at, "mouse down left " + at + " click 1", "mouse up left " + at + " click 1"};
}

TEST(ClickTest, ClicksAtAPointAndNamesWhatIsThere) {
  Desk desk;
  EXPECT_EQ(desk.call(request("click", withEditor(R"("x":40,"y":140)"))),
            ok(R"({"at":{"x":40,"y":140},"kind":"link","name":"Help"})"));
  EXPECT_EQ(desk.events(), leftClick("40,140"));
}

TEST(ClickTest, ARefWinsOverCoordinatesAndOnlyAnIntegerRefCounts) {
  Desk desk;
  const std::string save = std::to_string(desk.refOf("Save"));
  EXPECT_EQ(desk.call(request("click", withEditor(R"("ref":)" + save + R"(,"x":40,"y":140)"))),
            ok(R"({"at":{"x":50,"y":25},"kind":"button","name":"Save"})"));
  for (std::string ref : {"\"" + save + "\"", save + ".5"}) {
    EXPECT_EQ(desk.call(request("click", withEditor(R"("ref":)" + ref + R"(,"x":40,"y":140)"))),
              ok(R"({"at":{"x":40,"y":140},"kind":"link","name":"Help"})"))
        << ref;
  }
}

TEST(ClickTest, NeedsBothCoordinatesAsNumbersWithoutARef) {
  Desk desk;
  for (std::string_view members : {"", R"("x":10)", R"("x":"10","y":20)", R"("ref":"1")"}) {
    EXPECT_EQ(desk.call(request("click", withEditor(members.empty() ? R"("safeOnly":false)" : members))),
              error("bad_request", "x and y are required"))
        << members;
  }
  EXPECT_TRUE(desk.events().empty());
}

TEST(ClickTest, TheWindowBackgroundIsOfKindOtherAndNamedAfterTheWindow) {
  Desk desk;
  EXPECT_EQ(desk.call(request("click", withEditor(R"("x":900,"y":700)"))),
            ok(R"({"at":{"x":900,"y":700},"kind":"other","name":"Draft"})"));
}

TEST(ClickTest, TheNameIsTheHitElementsTitleElseItsDescription) {
  Desk desk;
  // An empty title hides the description.
  EXPECT_EQ(desk.call(request("click", withEditor(R"("x":540,"y":20)"))),
            ok(R"({"at":{"x":540,"y":20},"kind":"button"})"));
  // Without a title the description names it.
  EXPECT_EQ(desk.call(request("click", withEditor(R"("x":110,"y":62)"))),
            ok(R"({"at":{"x":110,"y":62},"kind":"text_field","name":"Name"})"));
  // The label inside the Save button has neither: the kind is the button's, the name none.
  EXPECT_EQ(desk.call(request("click", withEditor(R"("x":50,"y":25)"))),
            ok(R"({"at":{"x":50,"y":25},"kind":"button"})"));
}

TEST(ClickTest, CountAndButton) {
  struct Case {
    std::string members;
    Lines events;
  };
  const std::vector<Case> cases = {
      {R"("count":2)",
       {"mouse moved 40,140", "mouse down left 40,140 click 1", "mouse up left 40,140 click 1",
        "mouse down left 40,140 click 2", "mouse up left 40,140 click 2"}},
      {R"("count":2.5)", leftClick("40,140")},
      {R"("count":"2")", leftClick("40,140")},
      {R"("button":"Right")", leftClick("40,140")},
      {R"("button":"right")",
       {"mouse moved 40,140", "mouse down right 40,140 click 1", "mouse up right 40,140 click 1"}},
  };
  for (const Case& c : cases) {
    Desk desk;
    desk.call(request("click", withEditor(R"("x":40,"y":140,)" + c.members)));
    EXPECT_EQ(desk.events(), c.events) << c.members;
  }
}

TEST(ClickTest, SafeOnlyLetsThroughTheSafeKindsOnly) {
  struct Case {
    std::string point;
    std::string kind;
    bool safe;
  };
  const std::vector<Case> cases = {
      {R"("x":40,"y":140)", "link", true},       {R"("x":50,"y":370)", "tab", true},
      {R"("x":200,"y":430)", "row", true},       {R"("x":20,"y":400)", "toggle", true},
      {R"("x":110,"y":62)", "text_field", true}, {R"("x":460,"y":20)", "menu_opener", true},
      {R"("x":50,"y":25)", "button", false},     {R"("x":900,"y":700)", "other", false},
  };
  for (const Case& c : cases) {
    Desk desk;
    const std::string answer = desk.call(request("click", withEditor(c.point + R"(,"safeOnly":true)")));
    if (c.safe) {
      EXPECT_NE(answer.find(R"("kind":")" + c.kind + "\""), std::string::npos) << answer;
      EXPECT_EQ(desk.events().size(), 3u) << c.kind;
    } else {
      EXPECT_EQ(answer, refused("the target needs approval", needsApproval)) << c.kind;
      EXPECT_TRUE(desk.events().empty()) << c.kind;
    }
  }
}

TEST(ClickTest, SafeOnlyIsOnOnlyForTrueAndSparesTheFullControlApps) {
  for (std::string_view members : {R"("safeOnly":"true")", R"("safeOnly":1)", R"("safeOnly":null)",
                                   R"("safeOnly":true,"fullControlBundleIds":[5,"com.example.editor"])"}) {
    Desk desk;
    EXPECT_EQ(desk.call(request("click", withEditor(R"("x":15,"y":12,)" + std::string(members)))),
              ok(R"({"at":{"x":15,"y":12},"kind":"button","name":"Save"})"))
        << members;
  }
}

TEST(ClickTest, TheGuardRefusesBeforeAnyEvent) {
  struct Case {
    std::string name;
    std::string point;
    std::function<void(Scene&)> change;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"another app's window under the point", R"("x":650,"y":430)", nullptr,
       refused("another app is in the way", mailInTheWay)},
      {"no window under the point", R"("x":1300,"y":850)", nullptr,
       refused("another app is in the way", R"({"code":"app_in_the_way"})")},
      {"another app in front", R"("x":40,"y":140)", [](Scene& scene) { scene.frontPid = 200; },
       refused("another app is in the way", mailInTheWay)},
      {"no app in front", R"("x":40,"y":140)", [](Scene& scene) { scene.frontPid.reset(); },
       refused("another app is in the way", R"({"code":"app_in_the_way"})")},
  };
  for (const Case& c : cases) {
    Desk desk;
    if (c.change) desk.sim.update(c.change);
    EXPECT_EQ(desk.call(request("click", withEditor(c.point))), c.expected) << c.name;
    EXPECT_TRUE(desk.events().empty()) << c.name;
  }
}

TEST(ClickTest, AnAppListedForFullControlButNotAllowedIsStillRefused) {
  Desk desk;
  EXPECT_EQ(desk.call(request("click", withEditor(R"("x":650,"y":430,"safeOnly":true,)"
                                                  R"("fullControlBundleIds":["com.example.mail"])"))),
            refused("another app is in the way", mailInTheWay));
}

TEST(ClickTest, ACancelBeforeTheClickStopsIt) {
  Desk desk;
  const std::string save = std::to_string(desk.refOf("Save"));
  // The host cancels while the target is checked.
  desk.accessibility.pidFault = [&](const Element& element) {
    desk.send(R"({"id":2,"cmd":"cancel","target":1})");
    return desk.sim.pid(element);
  };
  EXPECT_EQ(desk.call(request("click", withEditor(R"("ref":)" + save))), error("cancelled", "cancelled"));
  EXPECT_TRUE(desk.events().empty());
}

TEST(ScrollTest, ScrollsAtThePointerByMostOfThePageUnderIt) {
  Desk desk;
  // The document window is 800 points high: 640 pixels.
  EXPECT_EQ(desk.call(request("scroll", withEditor(R"("direction":"down")"))), ok(R"({"at":{"x":900,"y":700}})"));
  EXPECT_EQ(desk.events(), (Lines{"mouse moved 900,700", "scroll pixel -200,0 at 900,700",
                                  "scroll pixel -200,0 at 900,700", "scroll pixel -200,0 at 900,700",
                                  "scroll pixel -40,0 at 900,700"}));
}

TEST(ScrollTest, DirectionsGiveAxisAndSign) {
  struct Case {
    std::string direction;
    std::string chunk;
  };
  for (const Case& c : std::vector<Case>{{"up", "1,0"}, {"down", "-1,0"}, {"left", "0,1"}, {"right", "0,-1"}}) {
    Desk desk;
    desk.call(request("scroll", withEditor(R"("x":40,"y":140,"amount":1,"direction":")" + c.direction + "\"")));
    EXPECT_EQ(desk.events(), (Lines{"mouse moved 40,140", "scroll line " + c.chunk + " at 40,140"})) << c.direction;
  }
}

TEST(ScrollTest, LinesAreClampedToOneThroughAHundred) {
  struct Case {
    std::string amount;
    Lines scrolls;
  };
  const std::vector<Case> cases = {
      {"0", {"scroll line 1,0"}},
      {"-4", {"scroll line 1,0"}},
      {"25", {"scroll line 10,0", "scroll line 10,0", "scroll line 5,0"}},
      {"250", Lines(10, "scroll line 10,0")},
      // Not an integer: pixels, from the 800-point window.
      {"2.5", {"scroll pixel 200,0", "scroll pixel 200,0", "scroll pixel 200,0", "scroll pixel 40,0"}},
  };
  for (const Case& c : cases) {
    Desk desk;
    desk.call(request("scroll", withEditor(R"("x":40,"y":140,"direction":"up","amount":)" + c.amount)));
    Lines scrolls;
    for (const std::string& line : desk.logged({"scroll "})) scrolls.push_back(line.substr(0, line.find(" at ")));
    EXPECT_EQ(scrolls, c.scrolls) << c.amount;
  }
}

TEST(ScrollTest, WithoutAWindowInTheListThePageIsSixHundredPoints) {
  // The hit test finds the transparent window; the window list look-up skips it.
  Desk desk(R"({
    "displays": [{"id": 1, "frame": [0, 0, 1000, 1000]}],
    "apps": [{"bundleId": "com.example.editor", "name": "Editor"}],
    "windows": [{"app": "com.example.editor", "bounds": [0, 0, 1000, 1000], "alpha": 0}]
  })");
  EXPECT_EQ(desk.call(request("scroll", withEditor(R"("x":5,"y":5,"direction":"down")"))), ok(R"({"at":{"x":5,"y":5}})"));
  EXPECT_EQ(desk.logged({"scroll "}),
            (Lines{"scroll pixel -200,0 at 5,5", "scroll pixel -200,0 at 5,5", "scroll pixel -80,0 at 5,5"}));
}

TEST(ScrollTest, ParameterErrors) {
  struct Case {
    std::string members;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {R"("x":1,"y":2)", error("bad_request", "direction is required")},
      {R"("direction":"")", error("bad_request", "direction is required")},
      {R"("direction":"Up")", error("bad_request", "direction must be up, down, left or right")},
      {R"("direction":"up","x":1)", error("bad_request", "x and y are required")},
      {R"("direction":"up","y":"1")", error("bad_request", "x and y are required")},
  };
  for (const Case& c : cases) {
    Desk desk;
    EXPECT_EQ(desk.call(request("scroll", withEditor(c.members))), c.expected) << c.members;
    EXPECT_TRUE(desk.events().empty());
  }
  Desk desk;
  desk.sim.update([](Scene& scene) { scene.pointer.reset(); });
  EXPECT_EQ(desk.call(request("scroll", withEditor(R"("direction":"up")"))), error("failed", "no pointer"));
}

TEST(ScrollTest, ScrollsAtARefAndIgnoresSafeOnly) {
  Desk desk;
  const std::string save = std::to_string(desk.refOf("Save"));
  EXPECT_EQ(desk.call(request("scroll", withEditor(R"("ref":)" + save + R"(,"direction":"up","amount":1,"safeOnly":true)"))),
            ok(R"({"at":{"x":50,"y":25}})"));
  EXPECT_EQ(desk.events(), (Lines{"mouse moved 50,25", "scroll line 1,0 at 50,25"}));
}

TEST(ScrollTest, IsGuardedAtItsPoint) {
  Desk desk;
  EXPECT_EQ(desk.call(request("scroll", withEditor(R"("x":650,"y":430,"direction":"up")"))),
            refused("another app is in the way", mailInTheWay));
  EXPECT_TRUE(desk.events().empty());
}

TEST(ScrollTest, ACancelStopsItBeforeTheNextChunk) {
  Desk desk;
  desk.clock.afterSleep = [&](int sleeps) {
    if (sleeps == 2) desk.send(R"({"id":2,"cmd":"cancel","target":1})");
  };
  EXPECT_EQ(desk.call(request("scroll", withEditor(R"("x":40,"y":140,"direction":"up","amount":100)"))),
            error("cancelled", "cancelled"));
  EXPECT_EQ(desk.events(), (Lines{"mouse moved 40,140", "scroll line 10,0 at 40,140", "scroll line 10,0 at 40,140"}));
}

TEST(DragTest, DragsBetweenTwoPointsOfAllowedApps) {
  Desk desk;
  EXPECT_EQ(desk.call(request("drag", withEditor(R"("from":{"x":40,"y":140},"to":{"x":340,"y":140})"))), ok("{}"));
  Lines events = desk.events();
  ASSERT_EQ(events.size(), 18u);
  EXPECT_EQ(events.front(), "mouse moved 40,140");
  EXPECT_EQ(events[1], "mouse down left 40,140");
  EXPECT_EQ(events[16], "mouse dragged 340,140");
  EXPECT_EQ(events.back(), "mouse up left 340,140");
}

TEST(DragTest, ADragThatWouldCrossAnotherAppStopsShortWithTheButtonLetGo) {
  // The reminder floats above the editor, which the press brings to the front.
  std::string scene(deskScene);
  const std::string reminder = R"("title": "Reminder",)";
  scene.insert(scene.find(reminder) + reminder.size(), R"( "layer": 3,)");
  Desk desk(scene);
  // Both ends in the editor; the way between them passes over the Mail reminder (600 to 800).
  EXPECT_EQ(desk.call(request("drag", withEditor(R"("from":{"x":500,"y":450},"to":{"x":900,"y":450})"))),
            refused("another app is in the way", mailInTheWay));
  Lines events = desk.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[1], "mouse down left 500,450");
  EXPECT_EQ(events.back(), "mouse up left 580,450");
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("mouse dragged"); }), 3);
}

TEST(DragTest, FromAndToMustBePoints) {
  Desk desk;
  for (std::string_view members : {R"("from":{"x":1,"y":2})", R"("from":{"x":1},"to":{"x":1,"y":2})",
                                   R"("from":[1,2],"to":{"x":1,"y":2})", R"("x":1,"y":2)"}) {
    EXPECT_EQ(desk.call(request("drag", withEditor(members))), error("bad_request", "from and to need x and y"))
        << members;
  }
}

TEST(DragTest, SafeOnlyRefusesEveryDragUnlessItsAppHasFullControl) {
  Desk desk;
  const std::string drag = R"("from":{"x":40,"y":140},"to":{"x":340,"y":140},"safeOnly":true)";
  EXPECT_EQ(desk.call(request("drag", withEditor(drag))), refused("a drag needs approval", needsApproval));
  EXPECT_TRUE(desk.events().empty());
  EXPECT_EQ(desk.call(request("drag", withEditor(drag + R"(,"fullControlBundleIds":["com.example.editor"])"))),
            ok("{}"));
}

TEST(DragTest, BothEndsAreGuarded) {
  Desk desk;
  EXPECT_EQ(desk.call(request("drag", withEditor(R"("from":{"x":650,"y":430},"to":{"x":40,"y":140})"))),
            refused("another app is in the way", mailInTheWay));
  EXPECT_EQ(desk.call(request("drag", withEditor(R"("from":{"x":40,"y":140},"to":{"x":650,"y":430})"))),
            refused("the drop point is in another app", mailInTheWay));
  EXPECT_TRUE(desk.events().empty());
}

}  // namespace
}  // namespace quorl
