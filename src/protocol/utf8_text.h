#pragma once

#include <string>
#include <string_view>

namespace quorl {

// The bytes as UTF-8 text: every ill-formed sequence becomes U+FFFD, one per maximal subpart
// (the practice of the Unicode standard and the WHATWG decoder), so "\xF0\x9F\x98" is one U+FFFD
// and "\xC0\xAF" two. Well-formed text comes back unchanged.
std::string decodeLossyUTF8(std::string_view bytes);

// The text without the Unicode White_Space characters (which include the line breaks CR, LF,
// NEL, U+2028 and U+2029) at either end.
std::string_view trimWhiteSpace(std::string_view text);

}  // namespace quorl
