#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorl {

// Makes a label printable on one line: drops invisible format characters (U+200B to U+200F,
// U+202A to U+202E, U+2060 to U+206F, U+FEFF), turns every run of whitespace and control
// characters into one space, trims both ends, and cuts the result to at most `max` user-perceived
// characters, the last of them "…" when a cut was made. An absent or empty text gives "".
// Ill-formed UTF-8 comes out as U+FFFD, so the result is always well-formed.
std::string cleanLine(std::optional<std::string_view> text, int64_t max);

}  // namespace quorl
