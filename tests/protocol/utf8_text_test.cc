#include "protocol/utf8_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

namespace quorl {
namespace {

const std::string fffd = "\xEF\xBF\xBD";

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Writes c as UTF-8 at out; answers the number of bytes.
size_t encode(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  size_t length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  for (size_t i = length - 1; i > 0; --i, c >>= 6) out[i] = static_cast<char>(0x80 | (c & 0x3F));
  out[0] = static_cast<char>((0xF00 >> length) | c);
  return length;
}

TEST(DecodeLossyUTF8, KeepsWellFormedTextByteForByte) {
  for (std::string text : {std::string(), std::string("plain {\"id\":1}"), std::string("a\0b", 3),
                           std::string("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),  // é € 😀
                           std::string("\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF"),  // U+D7FF U+E000 U+10FFFF
                           fffd}) {
    EXPECT_EQ(decodeLossyUTF8(text), text);
  }
}

TEST(DecodeLossyUTF8, ReplacesEachMaximalSubpartWithOneReplacementCharacter) {
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {"\x80", fffd},
      {"\xBF\x80", repeat(fffd, 2)},
      {"\xFF", fffd},
      {"\xFE\xFF", repeat(fffd, 2)},
      {"\xF5\x80", repeat(fffd, 2)},
      // Overlong forms, surrogates and code points past U+10FFFF: every byte on its own.
      {"\xC0\xAF", repeat(fffd, 2)},
      {"\xC1\xBF", repeat(fffd, 2)},
      {"\xE0\x80\xAF", repeat(fffd, 3)},
      {"\xED\xA0\x80", repeat(fffd, 3)},
      {"\xF0\x80\x80\xAF", repeat(fffd, 4)},
      {"\xF4\x90\x80\x80", repeat(fffd, 4)},
      // A truncated sequence is one subpart, wherever it is cut off.
      {"\xF0\x9F\x98", fffd},
      {"\xF0\x9F\x98x", fffd + "x"},
      {"\xE2\x82\xE2\x82\xAC", fffd + "\xE2\x82\xAC"},
      {"\xC3", fffd},
      {"\xE0\xA0", fffd},
      // The example of the Unicode standard (U+FFFD substitution of maximal subparts).
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + repeat(fffd, 3) + "b" + fffd + "c" + repeat(fffd, 2) + "d"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeLossyUTF8(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

// The White_Space code points as Unicode's own data lists them.
std::set<char32_t> whiteSpaceFromPropList() {
  std::ifstream file("/usr/share/unicode/PropList.txt");
  std::set<char32_t> points;
  for (std::string line; std::getline(file, line);) {
    if (line.find("; White_Space") == std::string::npos) continue;
    unsigned long first = std::stoul(line, nullptr, 16);
    unsigned long last = first;
    if (size_t dots = line.find(".."); dots != std::string::npos && dots < line.find(';')) {
      last = std::stoul(line.substr(dots + 2), nullptr, 16);
    }
    for (unsigned long c = first; c <= last; ++c) points.insert(static_cast<char32_t>(c));
  }
  return points;
}

TEST(TrimWhiteSpace, TrimsExactlyTheUnicodeWhiteSpaceSet) {
  const std::set<char32_t> whiteSpace = whiteSpaceFromPropList();
  ASSERT_EQ(whiteSpace.size(), 25u) << "PropList.txt of the unicode-data package is missing or changed";
  // c x c c x c, in a fixed buffer: a sweep of every code point must stay cheap under the
  // sanitizers.
  char buffer[6 * 4];
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    size_t length = encode(c, buffer);
    std::string_view point(buffer, length);
    size_t size = length;
    for (std::string_view piece : {std::string_view("x"), point, point, std::string_view("x"), point}) {
      std::copy(piece.begin(), piece.end(), buffer + size);
      size += piece.size();
    }
    const std::string_view text(buffer, size);
    const std::string_view expected = whiteSpace.count(c) ? text.substr(length, size - 2 * length) : text;
    if (trimWhiteSpace(text) != expected) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c);
      break;
    }
  }
}

TEST(TrimWhiteSpace, TrimsRunsOfMixedWhiteSpaceAndLineBreaks) {
  EXPECT_EQ(trimWhiteSpace(" \t\r\n\xC2\x85\xE2\x80\xA8\xE3\x80\x80{} \r"), "{}");
  EXPECT_EQ(trimWhiteSpace("\r\n \xE2\x80\xA9"), "");
  EXPECT_EQ(trimWhiteSpace(""), "");
  // Not white space: the byte-order mark and the zero-width space.
  EXPECT_EQ(trimWhiteSpace("\xEF\xBB\xBF{}\xE2\x80\x8B"), "\xEF\xBB\xBF{}\xE2\x80\x8B");
}

TEST(TrimWhiteSpace, LeavesIllFormedEndsAlone) {
  // Cut-off or overlong forms of white space are not white space, and nothing past the text is
  // read.
  for (std::string text : {"\xC2", "\xE2\x80", "\x85", "\xC0\xA0", "\xC2\x05", "\xE0\x80\xA0"}) {
    EXPECT_EQ(trimWhiteSpace(text), text) << testing::PrintToString(text);
    EXPECT_EQ(trimWhiteSpace(" " + text + " "), text) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace quorl
