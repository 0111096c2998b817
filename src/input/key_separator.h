#pragma once

#include <string_view>
#include <vector>

namespace quorl {

// Splits text at every match of the separator of key combinations, the regular expression
// "\s*[+-]\s*(?=.)" compiled without options, scanning left to right for non-overlapping
// matches. The pieces are the text before the first match, between matches and after the last
// one; empty pieces are kept. In that expression \s is the Unicode White_Space property and "."
// is any scalar but a line terminator (U+000A to U+000D, U+0085, U+2028, U+2029), so a sign
// followed by nothing but line terminators is no separator, and neither is a final sign.
// Ill-formed UTF-8 reads as U+FFFD.
std::vector<std::string_view> splitAtSeparators(std::string_view text);

}  // namespace quorl
