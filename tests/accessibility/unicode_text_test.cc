#include "accessibility/unicode_text.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quorl {
namespace {

std::vector<std::size_t> clusterEnds(std::string_view text) {
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; at < text.size(); at = ends.back()) ends.push_back(graphemeEnd(text, at));
  return ends;
}

// Every line of Unicode's own conformance file: "÷" marks a break, "×" no break, between
// hexadecimal code points.
TEST(GraphemeClusters, AgreeWithUnicodeGraphemeBreakTest) {
  const std::string path = "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt";
  std::ifstream file(path);
  ASSERT_TRUE(file) << "missing " << path << " (Debian package unicode-data)";
  std::string line;
  std::getline(file, line);
  EXPECT_EQ(line, "# GraphemeBreakTest-" + std::string(utf8proc_unicode_version()) + ".txt")
      << "the test data and the library follow different Unicode versions";
  int lineNumber = 1;
  int cases = 0;
  std::vector<std::string> failures;
  while (std::getline(file, line)) {
    ++lineNumber;
    const std::string data = line.substr(0, line.find('#'));
    std::istringstream tokens(data);
    std::string token;
    std::string text;
    std::vector<std::size_t> expected;
    while (tokens >> token) {
      if (token == "÷") {
        if (!text.empty()) expected.push_back(text.size());
      } else if (token != "×") {
        appendScalar(text, static_cast<char32_t>(std::stoul(token, nullptr, 16)));
      }
    }
    if (text.empty()) continue;
    ++cases;
    if (clusterEnds(text) != expected || graphemeCount(text) != expected.size()) {
      failures.push_back(std::to_string(lineNumber) + ": " + data);
    }
  }
  EXPECT_GT(cases, 600);
  EXPECT_TRUE(failures.empty()) << failures.size() << " failing lines, first: " << failures.front();
}

TEST(GraphemeClusters, CountAndPrefix) {
  struct Case {
    std::string text;
    std::size_t count;
    std::string firstTwo;
  };
  const Case cases[] = {
      {"", 0, ""},
      {"abc", 3, "ab"},
      {"a\r\nb", 3, "a\r\n"},
      {"\n\r", 2, "\n\r"},
      {"e\u0301e\u0301x", 3, "e\u0301e\u0301"},                 // combining acute accent
      {"\u0301a", 2, "\u0301a"},                                 // a mark with nothing to attach to
      {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE", 3,  // flags DE, FR, then a lone indicator
       "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"},
      {"\U0001F469\u200D\U0001F469\u200D\U0001F467!x", 3,        // family: woman, woman, girl
       "\U0001F469\u200D\U0001F469\u200D\U0001F467!"},
      {"\U0001F44D\U0001F3FD\U0001F44D", 2, "\U0001F44D\U0001F3FD\U0001F44D"},  // skin-tone modifier
      {"\u1100\u1161\u11A8\uAC00", 2, "\u1100\u1161\u11A8\uAC00"},           // Hangul jamo syllable
      {"\u0600123", 3, "\u06001" "2"},                                        // prepended sign
  };
  for (const Case& c : cases) {
    EXPECT_EQ(graphemeCount(c.text), c.count) << c.text;
    EXPECT_EQ(graphemePrefix(c.text, 2), c.firstTwo) << c.text;
    EXPECT_EQ(graphemePrefix(c.text, 100), c.text);
    EXPECT_EQ(graphemePrefix(c.text, 0), "");
  }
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

TEST(LowerCase, MapsEveryScalarWithoutContext) {
  const std::pair<std::string, std::string> cases[] = {
      {"Return", "return"},
      {"ÄÖÜ ẞ Ω", "äöü ß ω"},
      {"\u0130stanbul", "i\u0307stanbul"},
      {"ΟΔΟΣ", "οδοσ"},  // no final-sigma context
      {"\U00010400", "\U00010428"},
      {"ß1-", "ß1-"},
  };
  for (const auto& [text, lower] : cases) EXPECT_EQ(lowerCased(text), lower) << text;
}

TEST(Whitespace, SeparatorsAndTheWhitespaceSet) {
  for (const char32_t scalar : {0x20u, 0xA0u, 0x1680u, 0x2000u, 0x202Fu, 0x3000u, 0x2028u, 0x2029u}) {
    EXPECT_TRUE(isSeparator(scalar)) << static_cast<uint32_t>(scalar);
  }
  for (const char32_t scalar : {0x09u, 0x0Au, 0x85u, 0x200Bu, 0xFEFFu, 0x61u}) {
    EXPECT_FALSE(isSeparator(scalar)) << static_cast<uint32_t>(scalar);
  }
  for (const char32_t scalar : {0x09u, 0x0Du, 0x20u, 0x85u, 0xA0u, 0x2028u, 0x3000u}) {
    EXPECT_TRUE(isWhitespaceOrNewline(scalar)) << static_cast<uint32_t>(scalar);
  }
  for (const char32_t scalar : {0x08u, 0x0Eu, 0x1Fu, 0x7Fu, 0x84u, 0x200Bu, 0xFEFFu}) {
    EXPECT_FALSE(isWhitespaceOrNewline(scalar)) << static_cast<uint32_t>(scalar);
  }
}

}  // namespace
}  // namespace quorl
