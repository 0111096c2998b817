#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/unicode_text.h"

namespace quorl {
namespace {

const std::string fffd = "\xEF\xBF\xBD";

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(Utf8, IllFormedBytesReadAsOneReplacementPerMaximalSubpart) {
  struct Case {
    std::string bytes;
    std::vector<Scalar> scalars;
  };
  const Case cases[] = {
      {"a\u00E9\u20AC\U0001F600", {{'a', 1}, {0xE9, 2}, {0x20AC, 3}, {0x1F600, 4}}},
      {"\xF0\x9F\x98", {{0xFFFD, 3}}},              // truncated four-byte sequence
      {"\xC0\xAF", {{0xFFFD, 1}, {0xFFFD, 1}}},     // overlong lead byte
      {"\xED\xA0\x80", {{0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}}},  // surrogate
      {"\xF4\x90\x80\x80", {{0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}}},  // above U+10FFFF
      {"\xE2\x82x", {{0xFFFD, 2}, {'x', 1}}},
      {"\x80", {{0xFFFD, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<Scalar> scalars;
    for (std::size_t at = 0; at < c.bytes.size(); at += scalars.back().length) {
      scalars.push_back(decodeScalar(c.bytes, at));
    }
    ASSERT_EQ(scalars.size(), c.scalars.size()) << c.bytes;
    for (std::size_t i = 0; i < scalars.size(); ++i) {
      EXPECT_EQ(scalars[i].value, c.scalars[i].value) << c.bytes << " #" << i;
      EXPECT_EQ(scalars[i].length, c.scalars[i].length) << c.bytes << " #" << i;
    }
  }
  EXPECT_EQ(graphemeCount("\xF0\x9F\x98x"), 2u);
}

TEST(Utf8, AppendScalarRoundTrips) {
  for (const char32_t scalar : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string text;
    appendScalar(text, scalar);
    const Scalar decoded = decodeScalar(text, 0);
    EXPECT_EQ(decoded.value, scalar);
    EXPECT_EQ(decoded.length, text.size());
  }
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

}  // namespace
}  // namespace quorl
