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

// The first byte at or after p that is not plain, or end. Looks at eight bytes at a time while
// eight are left: long runs of plain text (Base64, outlines) are crossed at word speed.
inline const char* skipPlainStringBytes(const char* p, const char* end) {
  constexpr uint64_t ones = 0x0101010101010101;
  constexpr uint64_t highs = 0x8080808080808080;
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    // A byte's high bit ends up set in each term when that byte is below 0x20, is '"', is '\\',
    // or is 0x80 and up. Borrows can mark a byte above a marked one as well, but never a word
    // without any marked byte, so a clean word is clean.
    uint64_t quote = word ^ (ones * '"');
    uint64_t backslash = word ^ (ones * '\\');
    uint64_t marks = ((word - ones * 0x20) & ~word) | ((quote - ones) & ~quote) |
                     ((backslash - ones) & ~backslash) | word;
    if (marks & highs) {
      break;
    }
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
