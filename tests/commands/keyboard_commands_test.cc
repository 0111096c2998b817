#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desk.h"

namespace quorl {
namespace {

constexpr std::string_view secureField = R"({"code":"secure_field"})";
constexpr std::string_view needsApproval = R"({"code":"needs_approval","stage":"at_action"})";

// The two events that type one piece of text.
Lines typed(std::string_view text) {
  const std::string json = JSON(text).write();
  return {"key down 0 flags 0x0 text " + json, "key up 0 flags 0x0 text " + json};
}

Lines pressed(int code, std::string_view flags = "0x0") {
  const std::string tail = std::to_string(code) + " flags " + std::string(flags);
  return {"key down " + tail, "key up " + tail};
}

Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::string typeText(std::string_view text, std::string_view more = "") {
  return request("type", withEditor(R"("text":)" + JSON(text).write() + std::string(more)));
}

void focus(Desk& desk, std::string_view id) { desk.sim.setAttribute(desk.sim.element(id), "AXFocused", true); }

TEST(TypeTest, TypesIntoTheFocusedFieldAndCountsCharacters) {
  Desk desk;
  EXPECT_EQ(desk.call(typeText("hello")), ok(R"({"chars":5})"));
  EXPECT_EQ(desk.events(), typed("hello"));
  EXPECT_EQ(desk.logged({"type "}), Lines{R"(type "hello" into AXTextField "Name")"});
}

TEST(TypeTest, PiecesLineBreaksAndSubmit) {
  struct Case {
    std::string text;
    std::string more;
    std::string chars;
    Lines events;
  };
  const std::string letters(45, 'q');
  const std::vector<Case> cases = {
      {"", "", "0", {}},
      {"", R"(,"submit":true)", "0", pressed(36)},
      {"ok", R"(,"submit":"yes")", "2", typed("ok")},
      {"ok", R"(,"submit":1)", "2", typed("ok")},
      {"ok", R"(,"submit":true)", "2", concat({typed("ok"), pressed(36)})},
      {"a\nb", "", "3", concat({typed("a"), pressed(36), typed("b")})},
      {"a\r\nb", "", "3", concat({typed("a"), pressed(36), typed("b")})},
      {letters, "", "45",
       concat({typed(letters.substr(0, 20)), typed(letters.substr(20, 20)), typed(letters.substr(40))})},
      {"h\u00e9llo \U0001F44D\U0001F3FD", "", "7", typed("h\u00e9llo \U0001F44D\U0001F3FD")},
  };
  for (const Case& c : cases) {
    Desk desk;
    EXPECT_EQ(desk.call(typeText(c.text, c.more)), ok(R"({"chars":)" + c.chars + "}")) << c.text << c.more;
    EXPECT_EQ(desk.events(), c.events) << c.text << c.more;
  }
}

TEST(TypeTest, TextTheKeyboardCannotTypeIsAnErrorWithTheCountTyped) {
  Desk desk;
  desk.sim.failEvents(true);
  EXPECT_EQ(desk.call(typeText("hello")),
            error("failed", "typed 0 of 5 characters: the keyboard could not type the rest"));
  EXPECT_EQ(desk.call(request("key", withEditor(R"("key":"tab")"))), error("failed", "the keyboard could not press tab"));
}

TEST(TypeTest, TextMustBeAString) {
  Desk desk;
  for (std::string_view members : {R"("submit":true)", R"("text":5)", R"("text":null)"}) {
    EXPECT_EQ(desk.call(request("type", withEditor(members))), error("bad_request", "text is required")) << members;
  }
  EXPECT_TRUE(desk.events().empty());
}

TEST(TypeTest, TextNoKeyboardCanTypeIsRefusedBeforeAnythingIsTyped) {
  const struct {
    std::string text;
    std::string named;
  } cases[] = {
      {std::string("ab\0cd", 5), "U+0000"},
      {"ok \uFFFF", "U+FFFF"},
      {"\U0010FFFF", "U+10FFFF"},
      {"x\uFDD0", "U+FDD0"},
      {"first \U0001FFFE then \uFFFF", "U+1FFFE"},
      {"end\x04", "U+0004"},
      {"bell\x07", "U+0007"},
      {"back\bspace", "U+0008"},
      {"\x1B[A", "U+001B"},
      {"del\x7F", "U+007F"},
      {"c1 \u0085", "U+0085"},
  };
  for (const auto& c : cases) {
    Desk desk;
    EXPECT_EQ(desk.call(typeText(c.text)), error("bad_request", "the text holds " + c.named + ", which cannot be typed"))
        << c.named;
    EXPECT_TRUE(desk.events().empty()) << c.named;
  }
}

const std::string passwordField =
    "the focused element of Editor is a password field: text and keys that type are never sent to it";

TEST(TypeTest, NeverTypesIntoAPasswordFieldOrWhileSecureInputIsOn) {
  for (bool secureInput : {false, true}) {
    Desk desk;
    if (secureInput) desk.sim.update([](Scene& scene) { scene.secureInput = true; });
    else focus(desk, "password");
    const std::string why =
        secureInput ? "secure input is on: text and keys that type are refused until it is off" : passwordField;
    EXPECT_EQ(desk.call(typeText("secret")), refused(why, secureField)) << secureInput;
    EXPECT_EQ(desk.call(typeText("", R"(,"submit":true)")), refused(why, secureField));
    EXPECT_TRUE(desk.events().empty());
  }
}

TEST(TypeTest, TheFocusIsCheckedAgainBeforeEveryPieceAndTypingStopsWhereItMoved) {
  // The focus moves while the first piece is typed (a person's click, an auto-advancing form).
  const struct {
    std::string focusId;
    std::string answer;
  } cases[] = {
      {"password", refused(passwordField + "; 20 of 25 characters were typed before the focus moved there", secureField)},
      {"notes", error("failed", R"(typed 20 of 25 characters: the focus moved to text_field "Notes", so the rest was not typed)")},
  };
  for (const auto& c : cases) {
    Desk desk;
    desk.clock.afterSleep = [&](int sleeps) {
      if (sleeps == 1) focus(desk, c.focusId);
    };
    EXPECT_EQ(desk.call(typeText(std::string(25, 'q'))), c.answer) << c.focusId;
    EXPECT_EQ(desk.events(), typed(std::string(20, 'q'))) << c.focusId;
  }
}

TEST(TypeTest, ACancelStopsItBeforeTheNextPiece) {
  Desk desk;
  desk.clock.afterSleep = [&](int sleeps) {
    if (sleeps == 1) desk.send(R"({"id":2,"cmd":"cancel","target":1})");
  };
  EXPECT_EQ(desk.call(typeText(std::string(25, 'q'))), error("cancelled", "cancelled"));
  EXPECT_EQ(desk.events(), typed(std::string(20, 'q')));
}

TEST(TypeTest, SafeOnlyAllowsPlainTextIntoATextField) {
  struct Case {
    std::string name;
    std::string text;
    std::string more;
    std::string focusId;  // "" keeps the name field, "-" takes the focus away
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"plain text", "hello", "", "", true},
      {"a line break", "hello\n", "", "", false},
      {"submit", "hello", R"(,"submit":true)", "", false},
      {"no focus", "hello", "", "-", false},
      {"a button", "hello", "", "save", false},
      {"full control", "hello\n", R"(,"fullControlBundleIds":["com.example.editor"])", "", true},
      {"not exempt without focus", "hello", R"(,"fullControlBundleIds":["com.example.editor"])", "-", false},
  };
  for (const Case& c : cases) {
    Desk desk;
    if (c.focusId == "-") desk.sim.setAttribute(desk.sim.element("name"), "AXFocused", false);
    else if (!c.focusId.empty()) focus(desk, c.focusId);
    const std::string answer = desk.call(typeText(c.text, R"(,"safeOnly":true)" + c.more));
    if (c.allowed) {
      EXPECT_NE(answer.find(R"("ok":true)"), std::string::npos) << c.name << ": " << answer;
    } else {
      EXPECT_EQ(answer, refused("typing there needs approval", needsApproval)) << c.name;
      EXPECT_TRUE(desk.events().empty()) << c.name;
    }
  }
}

TEST(TypeIntoRefTest, AFocusedElementIsTypedIntoAtOnce) {
  Desk desk;
  const std::string name = std::to_string(desk.refOf("Name"));
  EXPECT_EQ(desk.call(typeText("hi", R"(,"ref":)" + name)), ok(R"({"chars":2})"));
  EXPECT_EQ(desk.events(), typed("hi"));
  EXPECT_TRUE(desk.logged({"set ", "action "}).empty());
}

TEST(TypeIntoRefTest, AnElementThatTakesTheFocusIsNotClicked) {
  Desk desk;
  const std::string notes = std::to_string(desk.refOf("Notes"));
  EXPECT_EQ(desk.call(typeText("hi", R"(,"ref":)" + notes)), ok(R"({"chars":2})"));
  EXPECT_EQ(desk.logged({"set "}), Lines{R"(set AXFocused true on AXTextArea "Notes": ok)"});
  EXPECT_EQ(desk.events(), typed("hi"));
  EXPECT_EQ(desk.logged({"type "}), Lines{R"(type "hi" into AXTextArea "Notes")"});
}

TEST(TypeIntoRefTest, WaitsUpToTenPausesOfThirtyMillisecondsForTheFocus) {
  // The application says it took the focus; the focus arrives after the third pause.
  Desk desk;
  const int64_t ref = desk.refOf("Notes");
  desk.accessibility.setAttributeFault = [](const Element&, std::string_view, const AXValue&) { return true; };
  desk.sim.clearLog();
  desk.clock.afterSleep = [&](int sleeps) {
    if (sleeps == 3) focus(desk, "notes");
  };
  EXPECT_EQ(desk.call(typeText("hi", R"(,"ref":)" + std::to_string(ref))), ok(R"({"chars":2})"));
  EXPECT_EQ(desk.logged({"sleep ", "mouse "}).size(), 3u + 1u);  // three pauses, then the typing's own pause
  EXPECT_EQ(desk.logged({"sleep 30ms"}).size(), 3u);
  EXPECT_TRUE(desk.logged({"mouse "}).empty());

  // It never arrives: ten pauses, then a click into the element, which focuses it.
  Desk late;
  const int64_t lateRef = late.refOf("Notes");
  late.accessibility.setAttributeFault = [](const Element&, std::string_view, const AXValue&) { return true; };
  late.sim.clearLog();
  EXPECT_EQ(late.call(typeText("hi", R"(,"ref":)" + std::to_string(lateRef))), ok(R"({"chars":2})"));
  Lines log = late.logged({"sleep ", "mouse "});
  ASSERT_GE(log.size(), 11u);
  EXPECT_EQ(Lines(log.begin(), log.begin() + 11), concat({Lines(10, "sleep 30ms"), {"mouse moved 160,290"}}));
  EXPECT_EQ(late.logged({"focus "}), Lines{R"(focus AXTextArea "Notes")"});
}

TEST(TypeIntoRefTest, AnElementThatNeverTakesTheFocusFailsAfterTheClick) {
  Desk desk;
  const int64_t help = desk.refOf("Help");
  const double before = desk.sim.now();
  EXPECT_EQ(desk.call(typeText("hi", R"(,"ref":)" + std::to_string(help))),
            error("failed", "could not put the cursor in [ref=" + std::to_string(help) + "]"));
  EXPECT_EQ(desk.events(), (Lines{"mouse moved 40,140", "mouse down left 40,140 click 1", "mouse up left 40,140 click 1"}));
  EXPECT_GE(desk.sim.now() - before, 0.3);
}

TEST(TypeIntoRefTest, TheFocusingClickIsGuarded) {
  Desk desk;
  const int64_t help = desk.refOf("Help");
  desk.sim.update([](Scene& scene) { scene.frontPid = 200; });
  EXPECT_EQ(desk.call(typeText("hi", R"(,"ref":)" + std::to_string(help))),
            refused("another app is in the way", R"({"app":{"bundleId":"com.example.mail","name":"Mail"},"code":"app_in_the_way"})"));
  EXPECT_TRUE(desk.events().empty());
}

TEST(TypeIntoRefTest, ChecksTheElementBeforeFocusingIt) {
  Desk desk;
  const int64_t save = desk.refOf("Save");
  EXPECT_EQ(desk.call(typeText("hi", R"(,"safeOnly":true,"ref":)" + std::to_string(save))),
            refused("typing there needs approval", needsApproval));

  const int64_t dismiss = desk.refOf("Dismiss", R"("allowedBundleIds":["com.example.mail"])");
  EXPECT_EQ(desk.call(typeText("hi", R"(,"ref":)" + std::to_string(dismiss))),
            refused("that element is not in an allowed app",
                    R"({"app":{"bundleId":"com.example.mail","name":"Mail"},"code":"app_in_the_way"})"));
  EXPECT_EQ(desk.call(typeText("hi", R"(,"ref":99)")),
            error("stale_ref", "[ref=99] is not in the latest outline: read the window again"));
  EXPECT_TRUE(desk.events().empty());
  EXPECT_TRUE(desk.logged({"set "}).empty());
}

TEST(KeyTest, PressesTheStrokeOfACombination) {
  struct Case {
    std::string combo;
    Lines events;
  };
  const std::vector<Case> cases = {
      {"escape", pressed(53)},
      {"cmd+shift+t", pressed(17, "0x120000")},
      {"f13", pressed(105)},
      {"Enter", pressed(36)},
      {"page down", pressed(121)},
  };
  for (const Case& c : cases) {
    Desk desk;
    EXPECT_EQ(desk.call(request("key", withEditor(R"("key":)" + JSON(c.combo).write()))), ok("{}")) << c.combo;
    EXPECT_EQ(desk.events(), c.events) << c.combo;
  }
}

TEST(KeyTest, ParameterErrors) {
  Desk desk;
  for (std::string_view members : {"", R"("key":"",)", R"("key":5,)"}) {
    EXPECT_EQ(desk.call(request("key", std::string(members) + std::string(allowEditor))),
              error("bad_request", "key is required"))
        << members;
  }
  for (std::string_view combo : {"cmd+shift", "cmd+ab", "Cmd+Nothing"}) {
    EXPECT_EQ(desk.call(request("key", withEditor(R"("key":)" + JSON(combo).write()))),
              error("bad_request", "unknown key " + std::string(combo)));
  }
  EXPECT_TRUE(desk.events().empty());
}

TEST(KeyTest, OnlyFreeKeysPassAPasswordField) {
  Desk desk;
  focus(desk, "password");
  EXPECT_EQ(desk.call(request("key", withEditor(R"("key":"a")"))), refused(passwordField, secureField));
  EXPECT_TRUE(desk.events().empty());
  for (std::string_view combo : {"escape", "tab"}) {
    EXPECT_EQ(desk.call(request("key", withEditor(R"("key":)" + JSON(combo).write()))), ok("{}")) << combo;
  }
}

TEST(KeyTest, OnlyFreeKeysGoWhereTheFocusCannotBeRead) {
  Desk desk;
  // Editor has a tree but does not answer: its focus may be a password field.
  desk.sim.silence("com.example.editor");
  const std::string why =
      "the focused element of Editor cannot be read (it does not answer in time, the accessibility bus is gone, or it "
      "names none): text and keys that type are refused as in a password field";
  EXPECT_EQ(desk.call(typeText("secret")), refused(why, secureField));
  EXPECT_EQ(desk.call(request("key", withEditor(R"("key":"a")"))), refused(why, secureField));
  EXPECT_TRUE(desk.events().empty());
  // A free key types nothing: it passes, as it passes a password field.
  EXPECT_EQ(desk.call(request("key", withEditor(R"("key":"tab")"))), ok("{}"));
}

TEST(KeyTest, GoesOnlyToAnAllowedFrontApp) {
  Desk desk;
  desk.sim.update([](Scene& scene) { scene.frontPid = 200; });
  EXPECT_EQ(desk.call(request("key", withEditor(R"("key":"escape")"))),
            refused("the key would go to another app",
                    R"({"app":{"bundleId":"com.example.mail","name":"Mail"},"code":"app_in_the_way"})"));
  EXPECT_TRUE(desk.events().empty());
}

TEST(KeyTest, SafeOnlyLetsThroughFreeKeyPressesOnly) {
  Desk desk;
  EXPECT_EQ(desk.call(request("key", withEditor(R"("key":"cmd+q","safeOnly":true)"))),
            refused("that key needs approval", needsApproval));
  EXPECT_TRUE(desk.events().empty());
  EXPECT_EQ(desk.call(request("key", withEditor(R"("key":"shift+tab","safeOnly":true)"))), ok("{}"));
  EXPECT_EQ(desk.call(request("key", withEditor(R"("key":"cmd+q","safeOnly":true,"fullControlBundleIds":["com.example.editor"])"))),
            ok("{}"));
}

}  // namespace
}  // namespace quorl
