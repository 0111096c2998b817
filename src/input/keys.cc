#include "input/keys.h"

#include <array>

#include "input/key_separator.h"
#include "text/unicode_text.h"

namespace quorl {

namespace {

struct ModifierInfo {
  KeyModifier modifier;
  std::string_view raw;
  std::uint64_t flag;
};

// kCGEventFlagMaskCommand, …Control, …Alternate, …Shift, …SecondaryFn.
constexpr std::array<ModifierInfo, 5> modifierInfo{{
    {KeyModifier::cmd, "cmd", 0x100000},
    {KeyModifier::ctrl, "ctrl", 0x40000},
    {KeyModifier::alt, "alt", 0x80000},
    {KeyModifier::shift, "shift", 0x20000},
    {KeyModifier::fn, "fn", 0x800000},
}};

const ModifierInfo& info(KeyModifier modifier) {
  return modifierInfo[static_cast<std::size_t>(modifier)];
}

}  // namespace

std::string_view rawValue(KeyModifier modifier) { return info(modifier).raw; }

std::optional<KeyModifier> keyModifier(std::string_view raw) {
  for (const auto& entry : modifierInfo) {
    if (entry.raw == raw) return entry.modifier;
  }
  return std::nullopt;
}

std::uint64_t flag(KeyModifier modifier) { return info(modifier).flag; }

std::uint64_t KeyCombo::flags() const {
  std::uint64_t flags = 0;
  for (const KeyModifier modifier : mods) flags |= flag(modifier);
  return flags;
}

const std::map<std::string, KeyModifier, std::less<>>& modifierAliases() {
  static const std::map<std::string, KeyModifier, std::less<>> table{
      {"cmd", KeyModifier::cmd},    {"command", KeyModifier::cmd}, {"meta", KeyModifier::cmd},
      {"super", KeyModifier::cmd},  {"ctrl", KeyModifier::ctrl},   {"control", KeyModifier::ctrl},
      {"alt", KeyModifier::alt},    {"option", KeyModifier::alt},  {"opt", KeyModifier::alt},
      {"shift", KeyModifier::shift}, {"fn", KeyModifier::fn},
  };
  return table;
}

const std::map<std::string, std::string, std::less<>>& keyAliases() {
  static const std::map<std::string, std::string, std::less<>> table{
      {"enter", "return"},     {"esc", "escape"},         {"del", "delete"},
      {"backspace", "delete"}, {"pgup", "pageup"},        {"pgdown", "pagedown"},
      {"page up", "pageup"},   {"page down", "pagedown"}, {"up", "arrowup"},
      {"down", "arrowdown"},   {"left", "arrowleft"},     {"right", "arrowright"},
      {".", "period"},
  };
  return table;
}

const KeyCodeMap& namedKeyCodes() {
  // "delete" is the backspace key; "forwarddelete" deletes forward.
  static const KeyCodeMap table{
      {"return", 36},        {"tab", 48},        {"space", 49},       {"delete", 51},
      {"escape", 53},        {"forwarddelete", 117}, {"home", 115},   {"end", 119},
      {"pageup", 116},       {"pagedown", 121},  {"period", 47},      {"arrowleft", 123},
      {"arrowright", 124},   {"arrowdown", 125}, {"arrowup", 126},    {"f1", 122},
      {"f2", 120},           {"f3", 99},         {"f4", 118},         {"f5", 96},
      {"f6", 97},            {"f7", 98},         {"f8", 100},         {"f9", 101},
      {"f10", 109},          {"f11", 103},       {"f12", 111},        {"f13", 105},
      {"f14", 107},          {"f15", 113},       {"f16", 106},        {"f17", 64},
      {"f18", 79},           {"f19", 80},        {"f20", 90},
  };
  return table;
}

const KeyCodeMap& ansiKeyCodes() {
  // The kVK_ANSI_* codes of the Carbon event headers for the letter, digit and punctuation keys
  // of the main block; the keypad's codes are not in it.
  static const KeyCodeMap table{
      {"a", 0x00},  {"s", 0x01},  {"d", 0x02},  {"f", 0x03},  {"h", 0x04},  {"g", 0x05},
      {"z", 0x06},  {"x", 0x07},  {"c", 0x08},  {"v", 0x09},  {"b", 0x0B},  {"q", 0x0C},
      {"w", 0x0D},  {"e", 0x0E},  {"r", 0x0F},  {"y", 0x10},  {"t", 0x11},  {"1", 0x12},
      {"2", 0x13},  {"3", 0x14},  {"4", 0x15},  {"6", 0x16},  {"5", 0x17},  {"=", 0x18},
      {"9", 0x19},  {"7", 0x1A},  {"-", 0x1B},  {"8", 0x1C},  {"0", 0x1D},  {"]", 0x1E},
      {"o", 0x1F},  {"u", 0x20},  {"[", 0x21},  {"i", 0x22},  {"p", 0x23},  {"l", 0x25},
      {"j", 0x26},  {"'", 0x27},  {"k", 0x28},  {";", 0x29},  {"\\", 0x2A}, {",", 0x2B},
      {"/", 0x2C},  {"n", 0x2D},  {"m", 0x2E},  {".", 0x2F},  {"`", 0x32},
  };
  return table;
}

const std::set<std::string, std::less<>>& freeKeys() {
  static const std::set<std::string, std::less<>> table{
      "tab",  "arrowup", "arrowdown", "arrowleft", "arrowright",
      "escape", "pageup", "pagedown", "home",     "end",
  };
  return table;
}

std::optional<KeyCombo> parseKeyCombo(std::string_view text) {
  // Lower-casing the whole text leaves the signs and white space of the separators unchanged.
  const std::string lower = lowerCased(trimWhiteSpace(text));
  std::vector<std::string_view> pieces;
  for (const std::string_view piece : splitAtSeparators(lower)) {
    if (!piece.empty()) pieces.push_back(piece);
  }
  if (pieces.empty()) return std::nullopt;

  const auto& modifiers = modifierAliases();
  KeyCombo combo;
  for (auto piece = pieces.begin(); piece + 1 != pieces.end(); ++piece) {
    const auto modifier = modifiers.find(*piece);
    if (modifier == modifiers.end()) return std::nullopt;
    combo.mods.insert(modifier->second);
  }
  combo.key = std::string(pieces.back());
  if (pieces.size() == 1 && modifiers.contains(combo.key)) return std::nullopt;

  const auto& aliases = keyAliases();
  if (const auto alias = aliases.find(combo.key); alias != aliases.end()) combo.key = alias->second;
  return combo;
}

std::optional<KeyStroke> keyStroke(std::string_view combo, const KeyCodeMap& layout) {
  const auto parsed = parseKeyCombo(combo);
  if (!parsed) return std::nullopt;
  const auto keyCode = [&]() -> std::optional<std::uint16_t> {
    const auto& named = namedKeyCodes();
    if (const auto code = named.find(parsed->key); code != named.end()) return code->second;
    if (graphemeCount(parsed->key) != 1) return std::nullopt;
    for (const KeyCodeMap* table : {&layout, &ansiKeyCodes()}) {
      if (const auto code = table->find(parsed->key); code != table->end()) return code->second;
    }
    return std::nullopt;
  }();
  if (!keyCode) return std::nullopt;
  // No flag for the character itself: a character that needs shift has no stroke of its own.
  return KeyStroke{*keyCode, parsed->flags()};
}

bool isFreeKeyPress(std::string_view combo) {
  const auto parsed = parseKeyCombo(combo);
  return parsed && freeKeys().contains(parsed->key) &&
         (parsed->mods.empty() || parsed->mods == std::set{KeyModifier::shift});
}

}  // namespace quorl
