#pragma once

// Byte-level rules that the JSON reader and writer share: which string bytes pass through as they
// are, a fast scan over them, and the check of UTF-8 sequences.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorl {

// Bytes that a JSON string carries as they are, in both directions: printable ASCII other than the
// quotation mark and the reverse solidus. Control characters need escapes, and bytes from 0x80 up
// start or continue UTF-8 sequences that have to be checked.
inline bool isPlainStringByte(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// The high bit of each byte of the answer is set when that byte of the eight at p is not plain:
// below 0x20 (the subtraction wraps), '"' or '\\' (the difference is zero and wraps), or 0x80 and
// up. Borrows can also mark the bytes above a marked byte, but eight plain bytes are all within
// 0x20..0x7F, so nothing wraps and none is marked.
inline uint64_t nonPlainMarks(const char* p) {
  constexpr uint64_t ones = 0x0101010101010101;
  uint64_t word;
  std::memcpy(&word, p, 8);
  return (word - ones * 0x20) | ((word ^ (ones * '"')) - ones) | ((word ^ (ones * '\\')) - ones) | word;
}

// The first byte at or after p that is not plain, or end. Long runs of plain text (Base64,
// outlines) are crossed sixteen bytes at a time.
inline const char* skipPlainStringBytes(const char* p, const char* end) {
  constexpr uint64_t highs = 0x8080808080808080;
  while (end - p >= 16 && ((nonPlainMarks(p) | nonPlainMarks(p + 8)) & highs) == 0) {
    p += 16;
  }
  while (end - p >= 8 && (nonPlainMarks(p) & highs) == 0) {
    p += 8;
  }
  while (p < end && isPlainStringByte(static_cast<unsigned char>(*p))) {
    ++p;
  }
  return p;
}

struct Utf8Sequence {
  std::size_t length;  // 1 to 4
  bool valid;
};

// The well-formed UTF-8 sequence that starts at p (p < end): no overlong forms, no surrogates,
// nothing above U+10FFFF. When the bytes there are not one, the answer is invalid and its length
// covers the longest prefix of a well-formed sequence found there (at least one byte), the part
// that a single U+FFFD stands for.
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

}  // namespace quorl
