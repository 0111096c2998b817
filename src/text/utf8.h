#pragma once

// UTF-8 at the byte level: the one rule for well-formed sequences, which the JSON reader and
// writer, the lossy decoder and the scalar decoder all apply, and the encoding of scalars.
//
// Ill-formed UTF-8 reads as U+FFFD REPLACEMENT CHARACTER, one per maximal ill-formed subpart
// (the practice of the Unicode standard and the WHATWG decoder), so "\xF0\x9F\x98" is one U+FFFD
// and "\xC0\xAF" two.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorl {

inline constexpr char32_t replacementCharacter = 0xFFFD;

struct Utf8Sequence {
  std::size_t length;  // 1 to 4
  bool valid;
};

// The well-formed UTF-8 sequence that starts at p (p < end): no overlong forms, no surrogates,
// nothing above U+10FFFF. When the bytes there are not one, the answer is invalid and its length
// covers the longest prefix of a well-formed sequence found there (at least one byte), the part
// that a single U+FFFD stands for. Inline: the JSON reader and writer call it for every
// non-ASCII character.
inline Utf8Sequence utf8Sequence(const char* p, const char* end) {
  auto lead = static_cast<unsigned char>(p[0]);
  if (lead < 0x80) {
    return {1, true};
  }
  std::size_t continuations;
  unsigned char low = 0x80;   // range of the first continuation byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    if (lead == 0xE0) {
      low = 0xA0;  // below: overlong
    } else if (lead == 0xED) {
      high = 0x9F;  // above: surrogates
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    if (lead == 0xF0) {
      low = 0x90;  // below: overlong
    } else if (lead == 0xF4) {
      high = 0x8F;  // above: beyond U+10FFFF
    }
  } else {
    return {1, false};
  }
  for (std::size_t i = 1; i <= continuations; ++i) {
    if (end - p <= static_cast<std::ptrdiff_t>(i)) {
      return {i, false};
    }
    auto byte = static_cast<unsigned char>(p[i]);
    if (byte < low || byte > high) {
      return {i, false};
    }
    low = 0x80;
    high = 0xBF;
  }
  return {continuations + 1, true};
}

// One scalar decoded from UTF-8: its value and how many bytes it took.
struct Scalar {
  char32_t value = 0;
  std::size_t length = 0;
};

// The scalar that starts at byte `at` (which must be below text.size()); U+FFFD for each maximal
// ill-formed subpart. Inline: the grapheme and white-space scans call it for every scalar.
inline Scalar decodeScalar(std::string_view text, std::size_t at) {
  const char* p = text.data() + at;
  const auto lead = static_cast<unsigned char>(p[0]);
  if (lead < 0x80) return {lead, 1};
  const Utf8Sequence sequence = utf8Sequence(p, text.data() + text.size());
  if (!sequence.valid) return {replacementCharacter, sequence.length};
  // The lead byte keeps 7 - length bits of the value, each continuation byte six.
  char32_t value = lead & (0x7F >> sequence.length);
  for (std::size_t i = 1; i < sequence.length; ++i) value = (value << 6) | (static_cast<unsigned char>(p[i]) & 0x3F);
  return {value, sequence.length};
}

// Appends the UTF-8 form of a Unicode scalar value. Inline: the JSON reader calls it for every
// Unicode escape.
inline void appendScalar(std::string& out, char32_t scalar) {
  if (scalar < 0x80) {
    out += static_cast<char>(scalar);
  } else if (scalar < 0x800) {
    const char bytes[] = {static_cast<char>(0xC0 | scalar >> 6), static_cast<char>(0x80 | (scalar & 0x3F))};
    out.append(bytes, 2);
  } else if (scalar < 0x10000) {
    const char bytes[] = {static_cast<char>(0xE0 | scalar >> 12), static_cast<char>(0x80 | (scalar >> 6 & 0x3F)),
                          static_cast<char>(0x80 | (scalar & 0x3F))};
    out.append(bytes, 3);
  } else {
    const char bytes[] = {static_cast<char>(0xF0 | scalar >> 18), static_cast<char>(0x80 | (scalar >> 12 & 0x3F)),
                          static_cast<char>(0x80 | (scalar >> 6 & 0x3F)), static_cast<char>(0x80 | (scalar & 0x3F))};
    out.append(bytes, 4);
  }
}

// The bytes as UTF-8 text: every ill-formed sequence becomes U+FFFD, one per maximal subpart.
// Well-formed text comes back unchanged.
std::string decodeLossyUTF8(std::string_view bytes);

}  // namespace quorl
