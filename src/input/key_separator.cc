#include "input/key_separator.h"

#include <optional>

#include "text/unicode_text.h"
#include "text/utf8.h"

namespace quorl {

namespace {

bool isLineTerminator(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The end of the separator whose sign, if any, starts at sign. The trailing \s* is greedy and
// gives back white space until the look-ahead finds a scalar that is not a line terminator, so
// the match ends at the last such scalar within the white space and the one after it.
std::optional<std::size_t> separatorEnd(std::string_view text, std::size_t sign) {
  if (sign == text.size() || (text[sign] != '+' && text[sign] != '-')) return std::nullopt;
  std::optional<std::size_t> end;
  for (std::size_t at = sign + 1; at < text.size();) {
    const Scalar scalar = decodeScalar(text, at);
    if (!isLineTerminator(scalar.value)) end = at;
    if (!isWhiteSpace(scalar.value)) break;
    at += scalar.length;
  }
  return end;
}

}  // namespace

std::vector<std::string_view> splitAtSeparators(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t pieceStart = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    // The leading \s* is greedy, and giving any of it back only puts white space where the sign
    // must be; so every start inside a run of white space meets the same sign, and when that one
    // fails the search goes on after it. This keeps the scan linear.
    const std::size_t sign = skipWhiteSpace(text, start);
    if (const auto end = separatorEnd(text, sign)) {
      pieces.push_back(text.substr(pieceStart, start - pieceStart));
      pieceStart = start = *end;
    } else if (sign < text.size()) {
      start = sign + decodeScalar(text, sign).length;
    } else {
      break;
    }
  }
  pieces.push_back(text.substr(pieceStart));
  return pieces;
}

}  // namespace quorl
