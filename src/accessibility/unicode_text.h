#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorl {

// Text is UTF-8 in std::string. Every length or cut that a person sees counts extended grapheme
// clusters (user-perceived characters), as the library's Unicode version defines them.
//
// Ill-formed UTF-8 is read as U+FFFD REPLACEMENT CHARACTER, one per maximal ill-formed
// subpart (the W3C/Unicode "best practice"), so every function here accepts any bytes.

// One scalar decoded from UTF-8: its value and how many bytes it took.
struct Scalar {
  char32_t value = 0;
  std::size_t length = 0;
};

inline constexpr char32_t replacementCharacter = 0xFFFD;

// The scalar that starts at byte `at` (which must be below text.size()).
Scalar decodeScalar(std::string_view text, std::size_t at);

// Appends the UTF-8 form of a Unicode scalar value.
void appendScalar(std::string& out, char32_t scalar);

// General category Zs, Zl or Zp.
bool isSeparator(char32_t scalar);

// The platform's whitespace-and-newline set (Unicode White_Space): categories Zs, Zl and Zp,
// U+0009 to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t scalar);

// The end (byte offset) of the grapheme cluster that starts at byte `start`; `start` must be
// below text.size() and on a cluster boundary (0 or the end of a previous cluster).
std::size_t graphemeEnd(std::string_view text, std::size_t start);

// Number of grapheme clusters in the text.
std::size_t graphemeCount(std::string_view text);

// The first `count` grapheme clusters of the text (all of it when it has fewer).
std::string_view graphemePrefix(std::string_view text, std::size_t count);

// Unicode default lower-casing, scalar by scalar without context (full mappings, so U+0130
// becomes "i" + U+0307; a capital sigma always becomes U+03C3).
std::string lowerCased(std::string_view text);

}  // namespace quorl
