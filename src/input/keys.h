#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorl {

// The five modifier keys, declared in their listing order (a std::set of them iterates so).
enum class KeyModifier { cmd, ctrl, alt, shift, fn };

// "cmd", "ctrl", "alt", "shift", "fn", and back; any other string is no modifier.
std::string_view rawValue(KeyModifier modifier);
std::optional<KeyModifier> keyModifier(std::string_view raw);
// The bit of the modifier in the event-flags word; equal to the platform's event-flag mask, so
// the poster passes it on unchanged.
std::uint64_t flag(KeyModifier modifier);

// A parsed key combination. The key is lower case: a canonical key name, one character, or
// whatever other text stood in the key position.
struct KeyCombo {
  std::set<KeyModifier> mods;
  std::string key;

  // The OR of the flags of mods; 0 without modifiers.
  std::uint64_t flags() const;
  friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

// What the poster presses: a virtual key code, with the flags set on both key-down and key-up.
struct KeyStroke {
  std::uint16_t keyCode = 0;
  std::uint64_t flags = 0;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// One piece of text to type: characters sent as one Unicode string, or a line break pressed as
// the Return key.
struct TextPiece {
  enum class Kind { text, newline };
  Kind kind = Kind::newline;
  std::string text;  // empty for a newline

  static TextPiece ofText(std::string text) { return {Kind::text, std::move(text)}; }
  static TextPiece newline() { return {Kind::newline, {}}; }
  friend bool operator==(const TextPiece&, const TextPiece&) = default;
};

// A map from a name or a single character to a virtual key code. The layout map of the current
// keyboard (one lower-case character to the key that types it) has this type too.
using KeyCodeMap = std::map<std::string, std::uint16_t, std::less<>>;

// The fixed tables, built once on first use; safe to call from any thread.
// Modifier names ("command", "option", ...) to modifiers.
const std::map<std::string, KeyModifier, std::less<>>& modifierAliases();
// Alternative key names ("esc", "page down", ...) to canonical ones.
const std::map<std::string, std::string, std::less<>>& keyAliases();
// Canonical key names to key codes ("return" 36, "delete" is backspace 51, ...).
const KeyCodeMap& namedKeyCodes();
// The characters of the ANSI (US) keyboard's letter, digit and punctuation keys to their codes;
// the fallback when the layout map lacks a character.
const KeyCodeMap& ansiKeyCodes();
// Canonical key names whose press is harmless.
const std::set<std::string, std::less<>>& freeKeys();

// "cmd+shift+t", "page down", "ctrl - f5": modifiers and a key; absent when the text is empty,
// names only a modifier, or has something other than a modifier name before the key.
std::optional<KeyCombo> parseKeyCombo(std::string_view text);

// The key code and flags of a combination: a named key, or one character looked up in layout and
// then in the ANSI table. Absent when the combination does not parse or the key has no code.
std::optional<KeyStroke> keyStroke(std::string_view combo, const KeyCodeMap& layout);

// A combination whose key is free (tab, arrows, escape, page keys, home, end) with no modifier
// or shift alone. False for anything that does not parse.
bool isFreeKeyPress(std::string_view combo);

// The text in pieces of at most maxUTF16 UTF-16 code units, each line break ("\n", "\r" or
// "\r\n") a newline piece of its own. A piece never splits a user-perceived character, so one
// character longer than maxUTF16 units forms a longer piece alone.
std::vector<TextPiece> textPieces(std::string_view text, std::size_t maxUTF16);

// Whether typing text (then Return when submit) would press Return.
bool pressesReturn(std::string_view text, bool submit);

// Whether the text holds a control character (C0, DEL or C1: tab, line breaks, backspace,
// escape among them), which a keyboard types by pressing a key that acts rather than writes.
bool holdsControlCharacter(std::string_view text);

// The first character of the text that typing cannot write: the control characters other than
// tab and the line breaks (C0, DEL, C1) and the Unicode noncharacters (U+FDD0 to U+FDEF and the
// last two code points of every plane); absent when there is none.
std::optional<char32_t> untypableCharacter(std::string_view text);

}  // namespace quorl
