#include "text/utf8.h"

namespace quorl {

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
