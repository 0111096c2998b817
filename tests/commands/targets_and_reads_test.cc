#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desk.h"

namespace quorl {
namespace {

std::string withEditor(std::string_view members) { return std::string(members) + "," + std::string(allowEditor); }

std::string refMembers(int64_t ref) { return withEditor(R"("ref":)" + std::to_string(ref)); }

std::string staleRef(int64_t ref, std::string_view why) {
  return R"({"error":{"code":"stale_ref","message":"[ref=)" + std::to_string(ref) + "] " + std::string(why) +
         R"(: read the window again"},"id":1,"ok":false})";
}

JSON resultOf(const std::string& response) {
  JSON parsed = JSON::parse(response);
  const JSON* result = parsed.find("result");
  EXPECT_NE(result, nullptr) << response;
  return result ? *result : JSON();
}

TEST(ReadTest, ReadsTheAllowedAppInFrontAndInstallsItsRefs) {
  Desk desk;
  JSON result = resultOf(desk.call(request("read", allowEditor)));
  EXPECT_EQ(result.find("app")->write(), R"({"bundleId":"com.example.editor","name":"Editor"})");
  EXPECT_EQ(*result.find("window"), JSON("Draft"));
  EXPECT_EQ(*result.find("truncated"), JSON(false));
  const std::string& outline = *result.find("outline")->asString();
  EXPECT_NE(outline.find(R"("Save")"), std::string::npos) << outline;
  EXPECT_EQ(result.find("text"), nullptr);
  // Every ref the outline shows resolves.
  const int64_t refs = *result.find("refs")->asInt();
  EXPECT_GT(refs, 5);
  for (int64_t ref = 1; ref <= refs; ++ref) {
    EXPECT_NE(desk.call(request("inspect", refMembers(ref))).find(R"("ok":true)"), std::string::npos) << ref;
  }
  EXPECT_EQ(desk.logged({"tree read begins"}), std::vector<std::string>{R"(tree read begins at AXWindow "Draft")"});
}

TEST(ReadTest, WithAnotherAppInFrontReadsTheFrontMostAllowedWindow) {
  Desk desk;
  JSON result = resultOf(desk.call(request("read", R"("allowedBundleIds":["com.example.mail"])")));
  EXPECT_EQ(result.find("app")->write(), R"({"bundleId":"com.example.mail","name":"Mail"})");
  EXPECT_EQ(*result.find("window"), JSON("Reminder"));
}

TEST(ReadTest, RefusesWhenNoAllowedAppHasAWindow) {
  Desk desk;
  EXPECT_EQ(desk.call(request("read", R"("allowedBundleIds":["com.example.nowhere"])")),
            R"({"error":{"code":"refused","message":"no allowed app has a window on screen",)"
            R"("refusal":{"code":"no_app"}},"id":1,"ok":false})");

  // An allowed front application whose windows are all gone.
  desk.sim.update([](Scene& scene) {
    scene.frontPid = 200;
    std::erase_if(scene.windows, [](const auto& window) { return window->id == "reminder"; });
  });
  EXPECT_EQ(desk.call(request("read", R"("allowedBundleIds":["com.example.mail"])")),
            R"({"error":{"code":"refused","message":"Mail has no window open","refusal":{"code":"no_app"}},"id":1,"ok":false})");
}

TEST(ReadTest, TheCharacterBudgetIsClampedToOneThroughTwoHundredThousand) {
  Desk desk;
  for (std::string_view maxChars : {"0", "-5"}) {
    JSON result = resultOf(desk.call(request("read", withEditor(R"("maxChars":)" + std::string(maxChars)))));
    EXPECT_EQ(*result.find("refs"), JSON(0)) << maxChars;
    EXPECT_EQ(*result.find("truncated"), JSON(true));
    EXPECT_TRUE(result.find("outline")->asString()->ends_with(
        "\n\u2026 (cut at 1 characters: read a smaller part of the window, or use text mode)"))
        << *result.find("outline")->asString();
  }
  const std::string plain = desk.call(request("read", allowEditor));
  for (std::string_view maxChars : {"2.5", R"("abc")", "null", "20000"}) {
    EXPECT_EQ(desk.call(request("read", withEditor(R"("maxChars":)" + std::string(maxChars)))), plain) << maxChars;
  }
}

TEST(ReadTest, ALargeBudgetStopsAtTwoHundredThousandCharacters) {
  // 300 buttons with 200-character names: about 66000 characters of outline.
  JSON buttons = JSON::array();
  for (int i = 0; i < 300; ++i) {
    buttons.asArray()->push_back(JSON::object({{"role", "AXButton"},
                                               {"title", std::string(197, 'x') + std::to_string(100 + i)},
                                               {"frame", JSON::array({0, i * 2, 10, 2})}}));
  }
  JSON scene = JSON::object({{"displays", JSON::parse(R"([{"id":1,"frame":[0,0,1000,1000]}])")},
                             {"apps", JSON::parse(R"([{"bundleId":"com.example.editor","name":"Editor"}])")},
                             {"windows", JSON::array({JSON::object({{"app", "com.example.editor"},
                                                                    {"bounds", JSON::array({0, 0, 1000, 1000})},
                                                                    {"children", buttons}})})}});
  Desk desk(scene.write());
  EXPECT_EQ(*resultOf(desk.call(request("read", allowEditor))).find("truncated"), JSON(true));
  for (std::string_view maxChars : {"500000", "200000", "100000"}) {
    JSON result = resultOf(desk.call(request("read", withEditor(R"("maxChars":)" + std::string(maxChars)))));
    EXPECT_EQ(*result.find("truncated"), JSON(false)) << maxChars;
    EXPECT_EQ(*result.find("refs"), JSON(300));
  }
}

TEST(ReadTest, OnlyTheExactModeTextReadsTextAndItKeepsTheRefs) {
  Desk desk;
  const int64_t save = desk.refOf("Save");
  const std::string inspected = desk.call(request("inspect", refMembers(save)));

  JSON text = resultOf(desk.call(request("read", withEditor(R"("mode":"text")"))));
  EXPECT_NE(text.find("text")->asString()->find("Caption"), std::string::npos);
  EXPECT_EQ(*text.find("truncated"), JSON(false));
  EXPECT_EQ(text.find("refs"), nullptr);
  EXPECT_EQ(text.find("outline"), nullptr);
  EXPECT_EQ(desk.call(request("inspect", refMembers(save))), inspected);

  for (std::string_view mode : {R"("Text")", R"("outline")", "1"}) {
    JSON outline = resultOf(desk.call(request("read", withEditor(R"("mode":)" + std::string(mode)))));
    EXPECT_NE(outline.find("outline"), nullptr) << mode;
  }
}

TEST(ReadTest, TheWindowMemberFollowsTheTitleAttribute) {
  Desk desk;
  desk.sim.update([](Scene& scene) { scene.windows[1]->root->title = " Draft\n\u200b2 "; });
  EXPECT_EQ(*resultOf(desk.call(request("read", allowEditor))).find("window"), JSON("Draft 2"));
  desk.sim.update([](Scene& scene) { scene.windows[1]->root->title = ""; });
  EXPECT_EQ(*resultOf(desk.call(request("read", allowEditor))).find("window"), JSON(""));
  desk.sim.update([](Scene& scene) { scene.windows[1]->root->title.reset(); });
  EXPECT_EQ(resultOf(desk.call(request("read", allowEditor))).find("window"), nullptr);
}

TEST(InspectTest, TheRefMustBeAPositiveInteger) {
  Desk desk;
  desk.refOf("Save");
  for (std::string_view ref : {"", R"("ref":0,)", R"("ref":-1,)", R"("ref":1.5,)", R"("ref":"3",)"}) {
    EXPECT_EQ(desk.call(request("inspect", std::string(ref) + std::string(allowEditor))),
              R"({"error":{"code":"bad_request","message":"ref must be a positive integer"},"id":1,"ok":false})")
        << ref;
  }
  // The allowed applications are read first.
  EXPECT_EQ(desk.call(request("inspect", R"("ref":0)")),
            R"({"error":{"code":"bad_request","message":"allowedBundleIds is required"},"id":1,"ok":false})");
  EXPECT_EQ(desk.call(request("inspect", refMembers(999))), staleRef(999, "is not in the latest outline"));
}

TEST(InspectTest, DescribesTheElementOfARefInAnAllowedApp) {
  Desk desk;
  const int64_t save = desk.refOf("Save");
  EXPECT_EQ(desk.call(request("inspect", refMembers(save))),
            R"({"id":1,"ok":true,"result":{"app":{"bundleId":"com.example.editor","name":"Editor"},)"
            R"("frame":{"height":30,"width":80,"x":10,"y":10},"kind":"button","name":"Save","role":"AXButton",)"
            R"("secure":false}})");

  const int64_t dismiss = desk.refOf("Dismiss", R"("allowedBundleIds":["com.example.mail"])");
  EXPECT_EQ(desk.call(request("inspect", refMembers(dismiss))),
            R"({"error":{"code":"refused","message":"that element is not in an allowed app",)"
            R"("refusal":{"app":{"bundleId":"com.example.mail","name":"Mail"},"code":"app_in_the_way"}},"id":1,"ok":false})");
}

TEST(InspectAtTest, DescribesWhateverIsAtThePoint) {
  Desk desk;
  for (std::string_view members : {"", R"("x":10)", R"("x":"10","y":20)", R"("x":10,"y":null)"}) {
    EXPECT_EQ(desk.call(request("inspect_at", members)),
              R"({"error":{"code":"bad_request","message":"x and y are required"},"id":1,"ok":false})")
        << members;
  }
  EXPECT_EQ(desk.call(request("inspect_at", R"("x":1300,"y":850)")),
            R"({"id":1,"ok":true,"result":{"kind":"other","role":"","secure":false}})");
  // No allowed applications are asked for: the Mail reminder is described too.
  JSON dismiss = resultOf(desk.call(request("inspect_at", R"("x":620.5,"y":420)")));
  EXPECT_EQ(*dismiss.find("name"), JSON("Dismiss"));
  EXPECT_EQ(dismiss.find("app")->write(), R"({"bundleId":"com.example.mail","name":"Mail"})");
  // The label inside the Save button is judged with the button.
  EXPECT_EQ(*resultOf(desk.call(request("inspect_at", R"("x":50,"y":25)"))).find("kind"), JSON("button"));
}

TEST(InspectFocusedTest, DescribesTheFocusedElement) {
  Desk desk;
  EXPECT_EQ(desk.call(request("inspect_focused")),
            R"({"id":1,"ok":true,"result":{"app":{"bundleId":"com.example.editor","name":"Editor"},)"
            R"("kind":"text_field","role":"AXTextField","secure":false,"textField":true}})");

  desk.sim.update([](Scene& scene) { scene.secureInput = true; });
  EXPECT_EQ(*resultOf(desk.call(request("inspect_focused"))).find("secure"), JSON(true));

  desk.sim.update([](Scene& scene) { scene.secureInput = false; });
  desk.sim.setAttribute(desk.sim.element("password"), "AXFocused", true);
  JSON password = resultOf(desk.call(request("inspect_focused")));
  EXPECT_EQ(*password.find("secure"), JSON(true));
  EXPECT_EQ(*password.find("textField"), JSON(true));

  desk.sim.setAttribute(desk.sim.element("password"), "AXFocused", false);
  EXPECT_EQ(desk.call(request("inspect_focused")),
            R"({"id":1,"ok":true,"result":{"kind":"other","role":"","secure":false,"textField":false}})");
}

TEST(InspectFocusedTest, SaysWhenTheFocusCannotBeRead) {
  Desk desk;
  desk.sim.silence("com.example.editor");
  EXPECT_EQ(desk.call(request("inspect_focused")),
            R"x({"error":{"code":"failed","message":"the focused element of the application in front cannot be read )x"
            R"x((it does not answer in time, the accessibility bus is gone, or it names none)"},"id":1,"ok":false})x");
}

// Ref targets, through "click", which aims at what they answer.
TEST(TargetTest, AcceptsAnElementWhoseChildIsAtItsCentre) {
  Desk desk;
  const int64_t save = desk.refOf("Save");
  EXPECT_EQ(desk.call(request("click", refMembers(save))),
            R"({"id":1,"ok":true,"result":{"at":{"x":50,"y":25},"kind":"button","name":"Save"}})");
  // A click already reaches it: it is not scrolled (Chromium would scroll its page all the same).
  EXPECT_TRUE(desk.logged({"action "}).empty());
}

// The answer names what the click reaches: what the hit test finds at the point, else its nearest
// named ancestor up to the element asked for (the unnamed label of "Save" above: "Save").
TEST(TargetTest, TheAnswerNamesWhatTheHitTestFinds) {
  Desk desk;
  const int64_t save = desk.refOf("Save");
  desk.sim.update([](Scene& scene) { findNode(scene, "saveLabel")->title = "Save now"; });
  EXPECT_EQ(desk.call(request("click", refMembers(save))),
            R"({"id":1,"ok":true,"result":{"at":{"x":50,"y":25},"kind":"button","name":"Save now"}})");
}

TEST(TargetTest, RefusesWhatAClickAtTheCentreWouldNotReach) {
  struct Case {
    std::string label;
    std::string expected;  // with <N> for the ref
  };
  const std::vector<Case> cases = {
      {"Flat", R"({"error":{"code":"stale_ref","message":"[ref=<N>] is not on screen: read the window again"},"id":1,"ok":false})"},
      {"Covered", R"({"error":{"code":"stale_ref","message":"[ref=<N>] is covered or moved: read the window again"},"id":1,"ok":false})"},
      {"Under mail", R"({"error":{"code":"refused","message":"Mail is over [ref=<N>]",)"
                     R"("refusal":{"app":{"bundleId":"com.example.mail","name":"Mail"},"code":"app_in_the_way"}},"id":1,"ok":false})"},
  };
  for (const Case& c : cases) {
    Desk desk;
    const int64_t ref = desk.refOf(c.label);
    std::string expected = c.expected;
    expected.replace(expected.find("<N>"), 3, std::to_string(ref));
    EXPECT_EQ(desk.call(request("click", refMembers(ref))), expected) << c.label;
    EXPECT_TRUE(desk.events().empty()) << c.label;
    // What a click does not reach is scrolled into view before it is given up.
    EXPECT_EQ(desk.logged({"action "}).size(), 1u) << c.label;
  }
}

TEST(TargetTest, SomethingOfAnUnidentifiableProcessAtTheCentreMeansCoveredOrMoved) {
  Desk desk;
  const int64_t ref = desk.refOf("Under mail");
  const Element dismiss = desk.sim.element("dismiss");
  const Element reminder = desk.sim.element("reminder");
  desk.accessibility.pidFault = [&](const Element& element) -> std::optional<int32_t> {
    if (element == dismiss || element == reminder) return std::nullopt;
    return desk.sim.pid(element);
  };
  EXPECT_EQ(desk.call(request("click", refMembers(ref))), staleRef(ref, "is covered or moved"));
}

TEST(TargetTest, StaleRefsAreReportedBeforeAnythingElse) {
  Desk desk;
  const int64_t save = desk.refOf("Save");
  desk.sim.removeElement("save");
  EXPECT_EQ(desk.call(request("click", refMembers(save))), staleRef(save, "is gone or changed"));
  EXPECT_EQ(desk.call(request("click", refMembers(save + 100))), staleRef(save + 100, "is not in the latest outline"));
  EXPECT_TRUE(desk.logged({"action "}).empty());
  EXPECT_TRUE(desk.events().empty());
}

}  // namespace
}  // namespace quorl
