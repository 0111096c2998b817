#include "input/keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorl {
namespace {

using enum KeyModifier;

struct ParseCase {
  std::string text;
  std::optional<KeyCombo> combo;
};

TEST(ParseKeyCombo, ReadsModifiersAndKey) {
  const std::vector<ParseCase> cases{
      {"Cmd+Shift+T", KeyCombo{{cmd, shift}, "t"}},
      {"cmd + a", KeyCombo{{cmd}, "a"}},
      {"cmd-a", KeyCombo{{cmd}, "a"}},
      {"command+option+4", KeyCombo{{cmd, alt}, "4"}},
      {"cmd+cmd+a", KeyCombo{{cmd}, "a"}},
      {"meta+super+x", KeyCombo{{cmd}, "x"}},
      {"CONTROL+ctrl+opt+fn+f1", KeyCombo{{ctrl, alt, fn}, "f1"}},
      {"  cmd+a\n", KeyCombo{{cmd}, "a"}},
      {"\u00A0cmd\u3000+\u2028a\u2029", KeyCombo{{cmd}, "a"}},
      {"ctrl+\u0085a", KeyCombo{{ctrl}, "a"}},
      {"ctrl - minus", KeyCombo{{ctrl}, "minus"}},
      {"cmd shift+a", std::nullopt},  // "cmd shift" is no modifier name
      // Modifiers only, nothing, or a non-modifier before the key.
      {"shift", std::nullopt},
      {"Cmd", std::nullopt},
      {"+shift", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\t\r\n", std::nullopt},
      {"a+b", std::nullopt},
      {"tab+tab", std::nullopt},
      {"cmd+shift", KeyCombo{{cmd}, "shift"}},
      {"shift+cmd", KeyCombo{{shift}, "cmd"}},
      // A final sign is part of the key, never a separator.
      {"cmd++", KeyCombo{{cmd}, "+"}},
      {"cmd+-", KeyCombo{{cmd}, "-"}},
      {"cmd-+", KeyCombo{{cmd}, "+"}},
      {"shift--", KeyCombo{{shift}, "-"}},
      {"cmd + +", KeyCombo{{cmd}, "+"}},
      {"cmd+\n+", KeyCombo{{cmd}, "+"}},
      {"-", KeyCombo{{}, "-"}},
      {"+", KeyCombo{{}, "+"}},
      {" + ", KeyCombo{{}, "+"}},
      {"++", KeyCombo{{}, "+"}},
      {"-+-", KeyCombo{{}, "-"}},
      {"+a", KeyCombo{{}, "a"}},
      {"cmd + + a", KeyCombo{{cmd}, "a"}},
      {"cmd+", KeyCombo{{}, "cmd+"}},
      {"cmd+shift+", KeyCombo{{cmd}, "shift+"}},
      {"a +", KeyCombo{{}, "a +"}},
      // Aliases, after lower-casing.
      {"page up", KeyCombo{{}, "pageup"}},
      {"pgup", KeyCombo{{}, "pageup"}},
      {"PageUp", KeyCombo{{}, "pageup"}},
      {"cmd+Page Down", KeyCombo{{cmd}, "pagedown"}},
      {"page  up", KeyCombo{{}, "page  up"}},
      {"enter", KeyCombo{{}, "return"}},
      {"backspace", KeyCombo{{}, "delete"}},
      {"del", KeyCombo{{}, "delete"}},
      {"esc", KeyCombo{{}, "escape"}},
      {"Up", KeyCombo{{}, "arrowup"}},
      {"shift+right", KeyCombo{{shift}, "arrowright"}},
      {"cmd+.", KeyCombo{{cmd}, "period"}},
      {"return", KeyCombo{{}, "return"}},
      {"ab", KeyCombo{{}, "ab"}},
      // Unicode lower-casing, full mapping.
      {"cmd+É", KeyCombo{{cmd}, "é"}},
      {"cmd+\u0130", KeyCombo{{cmd}, "i\u0307"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseKeyCombo(c.text), c.combo) << "text: \"" << c.text << '"';
}

TEST(KeyModifier, RawStringsAndFlags) {
  const std::vector<std::pair<KeyModifier, std::uint64_t>> flags{
      {cmd, 0x100000}, {ctrl, 0x40000}, {alt, 0x80000}, {shift, 0x20000}, {fn, 0x800000}};
  for (const auto& [modifier, bit] : flags) {
    EXPECT_EQ(keyModifier(rawValue(modifier)), modifier);
    EXPECT_EQ(flag(modifier), bit);
  }
  EXPECT_EQ(rawValue(alt), "alt");
  EXPECT_EQ(keyModifier("command"), std::nullopt);
  EXPECT_EQ(keyModifier("Cmd"), std::nullopt);

  EXPECT_EQ((KeyCombo{{}, "a"}.flags()), 0u);
  EXPECT_EQ((KeyCombo{{cmd, shift}, "t"}.flags()), 0x120000u);
  EXPECT_EQ((KeyCombo{{cmd, ctrl, alt, shift, fn}, "t"}.flags()), 0x9E0000u);
}

TEST(KeyTables, AreConsistent) {
  EXPECT_EQ(modifierAliases().size(), 11u);
  EXPECT_EQ(namedKeyCodes().size(), 35u);
  // Every alias and free key names a key with a code.
  for (const auto& [alias, name] : keyAliases()) EXPECT_TRUE(namedKeyCodes().contains(name)) << alias;
  for (const auto& name : freeKeys()) EXPECT_TRUE(namedKeyCodes().contains(name)) << name;
  // No two names or characters share a key.
  std::set<std::uint16_t> named;
  for (const auto& [name, code] : namedKeyCodes()) EXPECT_TRUE(named.insert(code).second) << name;
  std::set<std::uint16_t> ansi;
  for (const auto& [character, code] : ansiKeyCodes()) EXPECT_TRUE(ansi.insert(code).second) << character;
  EXPECT_EQ(ansi.size(), 47u);
  const std::string characters = "abcdefghijklmnopqrstuvwxyz0123456789-=[];'\\,/.`";
  for (const char c : characters) EXPECT_TRUE(ansiKeyCodes().contains(std::string(1, c))) << c;
}

struct StrokeCase {
  std::string combo;
  KeyCodeMap layout;
  std::optional<KeyStroke> stroke;
};

TEST(KeyStroke, NamedKeysThenLayoutThenAnsi) {
  const std::vector<StrokeCase> cases{
      {"return", {}, KeyStroke{36, 0}},
      {"Enter", {}, KeyStroke{36, 0}},
      {"ctrl+f5", {}, KeyStroke{96, 0x40000}},
      {"f13", {}, KeyStroke{105, 0}},
      {"f20", {}, KeyStroke{90, 0}},
      {"space", {}, KeyStroke{49, 0}},
      {"backspace", {}, KeyStroke{51, 0}},
      {"forwarddelete", {}, KeyStroke{117, 0}},
      {"cmd+.", {}, KeyStroke{47, 0x100000}},
      {"cmd+shift+t", {{"t", 44}}, KeyStroke{44, 0x120000}},
      {"cmd+shift+t", {}, KeyStroke{17, 0x120000}},
      // The layout wins over the ANSI table (an AZERTY "a" sits where a US "q" is).
      {"a", {{"a", 12}}, KeyStroke{12, 0}},
      {"a", {}, KeyStroke{0, 0}},
      {"`", {}, KeyStroke{50, 0}},
      {"s", {}, KeyStroke{1, 0}},
      {"z", {}, KeyStroke{6, 0}},
      {"1", {}, KeyStroke{18, 0}},
      {"=", {}, KeyStroke{24, 0}},
      {"-", {}, KeyStroke{27, 0}},
      {"cmd+-", {}, KeyStroke{27, 0x100000}},
      {"shift+/", {}, KeyStroke{44, 0x20000}},
      {"é", {}, std::nullopt},
      {"É", {{"é", 19}}, KeyStroke{19, 0}},
      // One user-perceived character made of two code points.
      {"cmd+e\u0301", {{"e\u0301", 19}}, KeyStroke{19, 0x100000}},
      {"?", {}, std::nullopt},
      {"+", {}, std::nullopt},
      {"ab", {}, std::nullopt},
      {"cmd+ab", {}, std::nullopt},
      {"cmd+shift", {}, std::nullopt},
      {"cmd+", {}, std::nullopt},
      {"shift", {}, std::nullopt},
      {"a+b", {}, std::nullopt},
      {"", {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(keyStroke(c.combo, c.layout), c.stroke) << "combo: \"" << c.combo << '"';
}

TEST(IsFreeKeyPress, FreeKeysWithNoModifierOrShiftAlone) {
  const std::vector<std::string> free{
      "tab", "shift+tab", "esc", "escape", "Up", "down", "left", "right", "arrowup", "pgup",
      "pgdown", "page up", "PageDown", "home", "end", "SHIFT+ESCAPE", "shift+shift+tab"};
  for (const auto& combo : free) EXPECT_TRUE(isFreeKeyPress(combo)) << combo;
  const std::vector<std::string> notFree{
      "cmd+tab", "ctrl+shift+tab", "alt+tab", "fn+tab", "return", "a", "space", "delete",
      "f1", "", "shift", "tab+tab", "cmd+shift"};
  for (const auto& combo : notFree) EXPECT_FALSE(isFreeKeyPress(combo)) << combo;
}

}  // namespace
}  // namespace quorl
