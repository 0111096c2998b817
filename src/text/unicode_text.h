#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorl {

// Text is UTF-8 in std::string. Every length or cut that a person sees counts extended grapheme
// clusters (user-perceived characters), as the library's Unicode version defines them. Ill-formed
// UTF-8 reads as U+FFFD (text/utf8.h), so every function here accepts any bytes.

// Unicode White_Space, which is the platform's whitespace-and-newline set: the general categories
// Zs, Zl and Zp, U+0009 to U+000D and U+0085.
bool isWhiteSpace(char32_t scalar);

// General category Zs, Zl or Zp: the white space that is not a control character.
bool isSeparator(char32_t scalar);

// The end (byte offset) of the run of white space that starts at byte `at`: `at` itself when
// there is none there.
std::size_t skipWhiteSpace(std::string_view text, std::size_t at);

// The text without white space (isWhiteSpace) at either end.
std::string_view trimWhiteSpace(std::string_view text);

// The end (byte offset) of the grapheme cluster that starts at byte `start`; `start` must be
// below text.size() and on a cluster boundary (0 or the end of a previous cluster).
std::size_t graphemeEnd(std::string_view text, std::size_t start);

// Number of grapheme clusters in the text.
std::size_t graphemeCount(std::string_view text);

// The first `count` grapheme clusters of the text (all of it when it has fewer).
std::string_view graphemePrefix(std::string_view text, std::size_t count);

// Number of UTF-16 code units of the text.
std::size_t utf16Length(std::string_view text);

// Unicode default lower-casing, scalar by scalar without context (full mappings, so U+0130
// becomes "i" + U+0307; a capital sigma always becomes U+03C3).
std::string lowerCased(std::string_view text);

}  // namespace quorl
