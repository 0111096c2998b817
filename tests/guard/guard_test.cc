#include "guard/guard.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

const AppRef notes{"com.example.notes", "Notes"};
const AppRef mail{"com.example.mail", "Mail"};
const AppRef notesOtherCase{"com.Example.Notes", "NOTES"};

const AllowedSet onlyNotes{"com.example.notes"};
const AllowedSet notesAndMail{"com.example.notes", "com.example.mail"};

// Everything in the allowed application, nothing secure: each row changes what it is about.
GuardFacts allNotes() { return {notes, notes, true, notes, false, false}; }

GuardFacts with(GuardFacts facts, auto change) {
  change(facts);
  return facts;
}

// The front application has a tree whose focus cannot be read.
GuardFacts unreadableFocus() {
  return with(allNotes(), [](auto& f) {
    f.focusedApp.reset();
    f.focusUnknown = true;
  });
}

const InputKind pointer = InputKind::pointer();
const InputKind text = InputKind::text();
const InputKind freeKey = InputKind::key(true);
const InputKind otherKey = InputKind::key(false);

constexpr const char* noApp = R"({"code":"no_app"})";
constexpr const char* inTheWay = R"({"code":"app_in_the_way"})";
constexpr const char* mailInTheWay = R"({"app":{"bundleId":"com.example.mail","name":"Mail"},"code":"app_in_the_way"})";
constexpr const char* notesOtherCaseInTheWay =
    R"({"app":{"bundleId":"com.Example.Notes","name":"NOTES"},"code":"app_in_the_way"})";
constexpr const char* secureField = R"({"code":"secure_field"})";
constexpr const char* allowed = nullptr;

std::string written(const std::optional<JSON>& refusal) { return refusal ? refusal->write() : "allowed"; }

TEST(GuardInput, DecidesByTheRulesInOrder) {
  const struct {
    const char* name;
    InputKind kind;
    GuardFacts facts;
    AllowedSet allowed;
    const char* refusal;  // written record, or nullptr when allowed
  } cases[] = {
      // Nothing allowed: refused whatever the kind and the facts.
      {"empty set, pointer", pointer, allNotes(), {}, noApp},
      {"empty set, text", text, allNotes(), {}, noApp},
      {"empty set, free key", freeKey, allNotes(), {}, noApp},
      {"empty set, other key", otherKey, allNotes(), {}, noApp},
      {"empty set, no facts", text, GuardFacts{}, {}, noApp},

      // No front application: refused without "app", even when targets are allowed.
      {"no front, pointer", pointer, with(allNotes(), [](auto& f) { f.front.reset(); }), onlyNotes, inTheWay},
      {"no front, text", text, with(allNotes(), [](auto& f) { f.front.reset(); }), onlyNotes, inTheWay},
      {"no front, free key", freeKey, with(allNotes(), [](auto& f) { f.front.reset(); }), onlyNotes, inTheWay},
      {"no front, other key", otherKey, with(allNotes(), [](auto& f) { f.front.reset(); }), onlyNotes, inTheWay},

      // Front application not allowed: refused naming it, even when targets are allowed.
      {"front not allowed, pointer", pointer, with(allNotes(), [](auto& f) { f.front = mail; }), onlyNotes,
       mailInTheWay},
      {"front not allowed, text", text, with(allNotes(), [](auto& f) { f.front = mail; }), onlyNotes, mailInTheWay},
      {"front not allowed, free key", freeKey, with(allNotes(), [](auto& f) { f.front = mail; }), onlyNotes,
       mailInTheWay},
      {"front not allowed, other key", otherKey, with(allNotes(), [](auto& f) { f.front = mail; }), onlyNotes,
       mailInTheWay},
      {"front differs only in letter case", pointer, with(allNotes(), [](auto& f) { f.front = notesOtherCase; }),
       onlyNotes, notesOtherCaseInTheWay},
      {"front differs only in letter case, text", text,
       with(allNotes(), [](auto& f) { f.front = notesOtherCase; }), onlyNotes, notesOtherCaseInTheWay},

      // Pointer: the window and the application under the point decide; focus and secure input do not.
      {"pointer over allowed app", pointer, allNotes(), onlyNotes, allowed},
      {"pointer over another allowed app", pointer, with(allNotes(), [](auto& f) { f.underPoint = mail; }),
       notesAndMail, allowed},
      {"pointer with no window under it", pointer, with(allNotes(), [](auto& f) { f.windowUnderPoint = false; }),
       onlyNotes, inTheWay},
      {"pointer with no app under it", pointer, with(allNotes(), [](auto& f) { f.underPoint.reset(); }), onlyNotes,
       inTheWay},
      {"pointer over app not allowed", pointer, with(allNotes(), [](auto& f) { f.underPoint = mail; }), onlyNotes,
       mailInTheWay},
      {"pointer while a secure field is focused", pointer, with(allNotes(), [](auto& f) { f.focusedSecure = true; }),
       onlyNotes, allowed},
      {"pointer while secure input is on", pointer, with(allNotes(), [](auto& f) { f.secureInput = true; }),
       onlyNotes, allowed},
      {"pointer while focus is in app not allowed", pointer, with(allNotes(), [](auto& f) { f.focusedApp = mail; }),
       onlyNotes, allowed},

      // Text: the focused application, then the secure flags; the pointer does not matter.
      {"text into allowed app", text, allNotes(), onlyNotes, allowed},
      {"text with unknown focus", text, with(allNotes(), [](auto& f) { f.focusedApp.reset(); }), onlyNotes, allowed},
      {"text into app not allowed", text, with(allNotes(), [](auto& f) { f.focusedApp = mail; }), onlyNotes,
       mailInTheWay},
      {"text into app not allowed beats secure", text, with(allNotes(), [](auto& f) {
         f.focusedApp = mail;
         f.secureInput = true;
       }),
       onlyNotes, mailInTheWay},
      {"text into password field", text, with(allNotes(), [](auto& f) { f.focusedSecure = true; }), onlyNotes,
       secureField},
      {"text while secure input is on", text, with(allNotes(), [](auto& f) { f.secureInput = true; }), onlyNotes,
       secureField},
      {"text with unknown focus while secure input is on", text, with(allNotes(), [](auto& f) {
         f.focusedApp.reset();
         f.secureInput = true;
       }),
       onlyNotes, secureField},
      {"text ignores the pointer", text, with(allNotes(), [](auto& f) {
         f.windowUnderPoint = false;
         f.underPoint = mail;
       }),
       onlyNotes, allowed},

      // Free keys pass the secure flags, but not a focus in an application not allowed.
      {"free key into allowed app", freeKey, allNotes(), onlyNotes, allowed},
      {"free key while secure input is on", freeKey, with(allNotes(), [](auto& f) { f.secureInput = true; }),
       onlyNotes, allowed},
      {"free key into password field", freeKey, with(allNotes(), [](auto& f) { f.focusedSecure = true; }), onlyNotes,
       allowed},
      {"free key into app not allowed", freeKey, with(allNotes(), [](auto& f) { f.focusedApp = mail; }), onlyNotes,
       mailInTheWay},
      {"free key with unknown focus", freeKey, with(allNotes(), [](auto& f) { f.focusedApp.reset(); }), onlyNotes,
       allowed},

      // Other keys: like text.
      {"other key into allowed app", otherKey, allNotes(), onlyNotes, allowed},
      {"other key while secure input is on", otherKey, with(allNotes(), [](auto& f) { f.secureInput = true; }),
       onlyNotes, secureField},
      {"other key into password field", otherKey, with(allNotes(), [](auto& f) { f.focusedSecure = true; }),
       onlyNotes, secureField},
      {"other key into app not allowed", otherKey, with(allNotes(), [](auto& f) { f.focusedApp = mail; }), onlyNotes,
       mailInTheWay},
      {"other key with unknown focus", otherKey, with(allNotes(), [](auto& f) { f.focusedApp.reset(); }), onlyNotes,
       allowed},
      {"other key ignores the pointer", otherKey, with(allNotes(), [](auto& f) { f.windowUnderPoint = false; }),
       onlyNotes, allowed},

      // A focus that cannot be read (a tree that does not answer) counts as a password field.
      {"text where the focus cannot be read", text, unreadableFocus(), onlyNotes, secureField},
      {"free key where the focus cannot be read", freeKey, unreadableFocus(), onlyNotes, allowed},
      {"other key where the focus cannot be read", otherKey, unreadableFocus(), onlyNotes, secureField},
      {"pointer where the focus cannot be read", pointer, unreadableFocus(), onlyNotes, allowed},
      {"front not allowed beats an unreadable focus", text, with(unreadableFocus(), [](auto& f) { f.front = mail; }),
       onlyNotes, mailInTheWay},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written(guardInput(c.kind, c.facts, c.allowed)), c.refusal ? c.refusal : "allowed") << c.name;
  }
}

TEST(Refusal, Records) {
  const struct {
    JSON record;
    const char* text;
  } cases[] = {
      {Refusal::noApp(), R"({"code":"no_app"})"},
      {Refusal::appInTheWay(std::nullopt), R"({"code":"app_in_the_way"})"},
      {Refusal::appInTheWay(mail), mailInTheWay},
      {Refusal::secureField(), R"({"code":"secure_field"})"},
      {Refusal::needsApprovalAtAction(), R"({"code":"needs_approval","stage":"at_action"})"},
      {Refusal::screenLocked(), R"({"code":"screen_locked"})"},
      {Refusal::permissionMissing("accessibility"), R"({"code":"permission_missing","permission":"accessibility"})"},
      {Refusal::permissionMissing("screen_recording"),
       R"({"code":"permission_missing","permission":"screen_recording"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.record.write(), c.text);
}

TEST(Refusal, FixedRecordsAreHandedOutAsCopies) {
  JSON first = Refusal::screenLocked();
  first.set("code", "changed");
  first.set("extra", true);
  EXPECT_EQ(Refusal::screenLocked().write(), R"({"code":"screen_locked"})");

  JSON approval = Refusal::needsApprovalAtAction();
  approval.set("stage", "later");
  EXPECT_EQ(Refusal::needsApprovalAtAction().write(), R"({"code":"needs_approval","stage":"at_action"})");
}

TEST(AppRef, JSONForm) {
  EXPECT_EQ(notes.json().write(), R"({"bundleId":"com.example.notes","name":"Notes"})");
}

TEST(InputKind, Equality) {
  EXPECT_EQ(InputKind::key(true), InputKind::key(true));
  EXPECT_NE(InputKind::key(true), InputKind::key(false));
  EXPECT_NE(InputKind::key(false), InputKind::text());
  EXPECT_NE(InputKind::pointer(), InputKind::text());
  EXPECT_EQ(InputKind::pointer(), InputKind::pointer());
}

constexpr const char* needsApproval = R"({"code":"needs_approval","stage":"at_action"})";

TEST(SafeCheck, Click) {
  const struct {
    const char* kind;
    const char* refusal;
  } cases[] = {
      {"link", allowed},           {"tab", allowed},           {"row", allowed},
      {"toggle", allowed},         {"text_field", allowed},    {"menu_opener", allowed},
      {"button", needsApproval},   {"menu_item", needsApproval}, {"other", needsApproval},
      {"", needsApproval},         {"Link", needsApproval},    {"link ", needsApproval},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written(SafeCheck::click(c.kind)), c.refusal ? c.refusal : "allowed") << '"' << c.kind << '"';
  }
}

TEST(SafeCheck, Type) {
  const struct {
    const char* focusedKind;
    const char* text;
    bool submit;
    const char* refusal;
  } cases[] = {
      {"text_field", "hello", false, allowed},
      {"text_field", "", false, allowed},
      {"text_field", "hello\n", false, needsApproval},
      {"text_field", "a\r\nb", false, needsApproval},
      {"text_field", "a\rb", false, needsApproval},
      {"text_field", "hello", true, needsApproval},
      {"button", "hello", false, needsApproval},
      {"other", "hello", false, needsApproval},
      {"", "hello", false, needsApproval},
      {"Text_field", "hello", false, needsApproval},
      // Control characters are key presses that act, not plain typing.
      {"text_field", "\t ", false, needsApproval},
      {"text_field", "name\tpassword", false, needsApproval},
      {"text_field", "oops\b\b", false, needsApproval},
      {"text_field", "\x1b", false, needsApproval},
      {"text_field", "a\x7f", false, needsApproval},
      {"text_field", "\x01", false, needsApproval},
      {"text_field", "C1 \xc2\x85 next line", false, needsApproval},
      {"text_field", "C1 \xc2\x9b", false, needsApproval},
      {"text_field", "no break\xc2\xa0space", false, allowed},
      {"text_field", "line\xe2\x80\xa8separator", false, allowed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written(SafeCheck::type(c.focusedKind, c.text, c.submit)), c.refusal ? c.refusal : "allowed")
        << c.focusedKind << " / " << testing::PrintToString(std::string(c.text)) << " / " << c.submit;
  }
}

TEST(SafeCheck, Key) {
  const struct {
    const char* combo;
    const char* refusal;
  } cases[] = {
      {"tab", allowed},           {"shift+tab", allowed},          {"esc", allowed},
      {"pgdown", allowed},        {"cmd+tab", needsApproval},      {"shift+ctrl+tab", needsApproval},
      {"a", needsApproval},       {"return", needsApproval},       {"", needsApproval},
      {"not a key", needsApproval},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written(SafeCheck::key(c.combo)), c.refusal ? c.refusal : "allowed") << '"' << c.combo << '"';
  }
}

}  // namespace
}  // namespace quorl
