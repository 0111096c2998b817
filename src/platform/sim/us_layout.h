#pragma once

#include <cstdint>
#include <optional>

namespace quorl {

// What a key types on the U.S. keyboard layout of an ANSI keyboard: the character of a key
// code, with or without shift; absent for keys that type nothing (arrows, function keys,
// modifiers). Return, Tab, Delete and Escape type their control characters, as on a real layout.
std::optional<char> usLayoutCharacter(uint16_t keyCode, bool shift);

}  // namespace quorl
