#include "protocol/utf8_text.h"

#include <cstdint>

namespace quorl {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

bool isContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The White_Space property of Unicode's PropList.txt.
bool isWhiteSpace(char32_t c) {
  switch (c) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0020:
    case 0x0085: case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

struct CodePoint {
  char32_t value;
  size_t length;
};

// The first code point of text, which must not be empty. A byte that does not start a complete
// sequence reads as a one-byte U+FFFD, so nothing past the text is ever read.
CodePoint firstCodePoint(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(0);
  size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || length > text.size()) return {0xFFFD, 1};
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (!isContinuation(byte(i))) return {0xFFFD, 1};
    value = (value << 6) | (byte(i) & 0x3F);
  }
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length]) return {0xFFFD, 1};  // an overlong form
  return {value, length};
}

// The last code point of text, which must not be empty; U+FFFD of length 1 where the end is not
// a complete sequence.
CodePoint lastCodePoint(std::string_view text) {
  size_t start = text.size() - 1;
  while (start > 0 && text.size() - start < 4 && isContinuation(static_cast<uint8_t>(text[start]))) {
    --start;
  }
  CodePoint last = firstCodePoint(text.substr(start));
  if (last.length != text.size() - start) return {0xFFFD, 1};
  return last;
}

}  // namespace

std::string decodeLossyUTF8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    uint8_t lead = static_cast<uint8_t>(bytes[i]);
    if (lead < 0x80) {
      size_t end = i + 1;
      while (end < bytes.size() && static_cast<uint8_t>(bytes[end]) < 0x80) ++end;
      text.append(bytes, i, end - i);
      i = end;
      continue;
    }
    // How many continuation bytes the lead byte needs, and the range allowed for the first one:
    // the narrow ranges after E0, ED, F0 and F4 rule out overlong forms, surrogates and code
    // points beyond U+10FFFF.
    size_t needed = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    size_t end = i + 1;
    size_t seen = 0;
    while (seen < needed && end < bytes.size()) {
      uint8_t next = static_cast<uint8_t>(bytes[end]);
      if (next < low || next > high) break;
      low = 0x80;
      high = 0xBF;
      ++end;
      ++seen;
    }
    if (needed > 0 && seen == needed) {
      text.append(bytes, i, end - i);
    } else {
      // The maximal subpart [i, end) becomes one U+FFFD; the byte that broke it starts afresh.
      text.append(replacementCharacter);
    }
    i = end;
  }
  return text;
}

std::string_view trimWhiteSpace(std::string_view text) {
  while (!text.empty()) {
    CodePoint first = firstCodePoint(text);
    if (!isWhiteSpace(first.value)) break;
    text.remove_prefix(first.length);
  }
  while (!text.empty()) {
    CodePoint last = lastCodePoint(text);
    if (!isWhiteSpace(last.value)) break;
    text.remove_suffix(last.length);
  }
  return text;
}

}  // namespace quorl
