#pragma once

// Keymaps made for the text at hand: each character of a text gets a key of its own that types
// it with no modifier, whatever the application's layout, emoji and every other character that
// has a keysym included. Pure functions over xkbcommon.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorl {

// How many distinct characters one keymap binds: the keycodes 9 to 255 that every client takes.
constexpr size_t keysPerTextKeymap = 247;

struct TextKeymap {
  // The whole keymap in xkb's text format, as a virtual keyboard uploads it.
  std::string keymap;
  // The evdev key code (the xkb keycode less 8) that types each character.
  std::unordered_map<char32_t, uint32_t> keys;
};

// The characters of a UTF-8 text cut into runs of at most `keysPerTextKeymap` distinct ones, in
// order: one keymap types each run.
std::vector<std::u32string> keymapRuns(std::string_view text);

// The keymap that types `characters`, which hold at most `keysPerTextKeymap` distinct ones;
// absent when one of them has no keysym or xkbcommon cannot compile the keymap.
std::optional<TextKeymap> textKeymap(std::u32string_view characters);

}  // namespace quorl
