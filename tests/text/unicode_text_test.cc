#include "text/unicode_text.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "text/utf8.h"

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
    EXPECT_TRUE(isWhiteSpace(scalar)) << static_cast<uint32_t>(scalar);
  }
  for (const char32_t scalar : {0x08u, 0x0Eu, 0x1Fu, 0x7Fu, 0x84u, 0x200Bu, 0xFEFFu}) {
    EXPECT_FALSE(isWhiteSpace(scalar)) << static_cast<uint32_t>(scalar);
  }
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

// Every code point against Unicode's own data: White_Space as PropList.txt lists it, and the
// separators as the library's general categories.
TEST(Whitespace, AgreesWithUnicodeDataForEveryCodePoint) {
  const std::set<char32_t> whiteSpace = whiteSpaceFromPropList();
  ASSERT_EQ(whiteSpace.size(), 25u) << "PropList.txt of the unicode-data package is missing or changed";
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    const bool separator = category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
                           category == UTF8PROC_CATEGORY_ZP;
    if (isWhiteSpace(c) != (whiteSpace.count(c) > 0) || isSeparator(c) != separator) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c);
      break;
    }
  }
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

TEST(SkipWhiteSpace, StopsAtTheFirstScalarThatIsNotWhiteSpace) {
  const std::string text = "a \t\xE3\x80\x80" "b\xC2";
  EXPECT_EQ(skipWhiteSpace(text, 0), 0u);
  EXPECT_EQ(skipWhiteSpace(text, 1), 6u);
  EXPECT_EQ(skipWhiteSpace(text, 7), 7u);  // a cut-off sequence is not white space
  EXPECT_EQ(skipWhiteSpace(" ", 1), 1u);
}

TEST(Utf16Length, CountsTwoUnitsAboveTheBasicPlane) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0}, {"ab", 2}, {"\u00E9\u20AC", 2}, {"\U0001F600", 2}, {"e\u0301\U0001F1E9\U0001F1EA", 6},
      {"\xF0\x9F\x98", 1},  // one U+FFFD
  };
  for (const auto& [text, units] : cases) EXPECT_EQ(utf16Length(text), units) << text;
}

}  // namespace
}  // namespace quorl
