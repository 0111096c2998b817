#include "text/utf8.h"

namespace quorl {

void appendScalar(std::string& out, char32_t scalar) {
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

std::string decodeLossyUTF8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  const char* run = p;  // start of the bytes not yet copied
  while (p != end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    const Utf8Sequence sequence = utf8Sequence(p, end);
    if (!sequence.valid) {
      // The maximal subpart becomes one U+FFFD; the byte that broke it starts afresh.
      text.append(run, p - run);
      appendScalar(text, replacementCharacter);
      run = p + sequence.length;
    }
    p += sequence.length;
  }
  text.append(run, p - run);
  return text;
}

}  // namespace quorl
