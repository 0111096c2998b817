#pragma once

// Byte-level rules that the JSON reader and writer share: which string bytes pass through as they
// are and a fast scan over them. Where the scan stops at a byte from 0x80 up, utf8Sequence
// (text/utf8.h) checks the sequence there.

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

}  // namespace quorl
