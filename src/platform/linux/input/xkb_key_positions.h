#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorl {

// The XKB key name ("AC01", "RTRN", …) of the physical key position that a virtual key code of
// the Apple ANSI keyboard names; absent for codes without a key (fn, unassigned codes). XKB key
// names stand for positions, not characters: <AC01> is the key right of Caps Lock on every
// layout, as code 0 is on every Apple layout.
std::optional<std::string_view> xkbKeyName(uint16_t keyCode);

}  // namespace quorl
