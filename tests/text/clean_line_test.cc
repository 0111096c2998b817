#include "text/clean_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/unicode_text.h"

namespace quorl {
namespace {

struct CleanCase {
  std::optional<std::string> text;
  int64_t max;
  std::string expected;
};

TEST(CleanLine, MakesOnePrintableLine) {
  const CleanCase cases[] = {
      {std::nullopt, 200, ""},
      {"", 200, ""},
      {"  \t\n ", 200, ""},
      {"  a \t\n b  ", 200, "a b"},
      {"a\u200Bb", 200, "ab"},    // a dropped format character leaves no space
      {"a \u200B b", 200, "a b"},
      {"a\u200B \u200Bb", 200, "a b"},
      {"a \u200B", 200, "a"},
      {"\u202Aabc\u202C\uFEFF\u2060\u206F", 200, "abc"},
      {"a\u0007b", 200, "a b"},   // control characters count as whitespace
      {"a\u0085b", 200, "a b"},
      {"a\x7F\u009F\u0080b", 200, "a b"},
      {"a\rb\r\nc", 200, "a b c"},
      {"a\u00A0\u3000b\u2028c\u2029d", 200, "a b c d"},
      {"caf\u00E9 \u65E5\u672C", 200, "caf\u00E9 \u65E5\u672C"},
      {"\u200D", 200, ""},
      // Dropping U+200D splits an emoji ZWJ sequence into its parts.
      {"\U0001F469\u200D\U0001F467", 200, "\U0001F469\U0001F467"},
      {"a\xFF b\xE2\x82", 200, "a\uFFFD b\uFFFD"},  // ill-formed UTF-8 comes out well-formed
  };
  for (const CleanCase& c : cases) {
    EXPECT_EQ(cleanLine(c.text, c.max), c.expected) << c.text.value_or("(absent)");
  }
}

TEST(CleanLine, CutsToMaxCharactersEndingInAnEllipsis) {
  const CleanCase cases[] = {
      {"abcdef", 4, "abc…"},
      {"abcd", 4, "abcd"},
      {"abcde ", 5, "abcde"},          // trailing whitespace goes before counting
      {"ab", 1, "…"},
      {"a", 1, "a"},
      {"abc", 0, ""},                   // no room at all
      {"e\u0301e\u0301", 2, "e\u0301e\u0301"},                                    // 2 characters, 6 bytes
      {"e\u0301e\u0301e\u0301", 2, "e\u0301…"},
      {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9", 3,
       "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9"},           // three flags
      {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9", 2, "\U0001F1E9\U0001F1EA…"},
      {"\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD", 2, "\U0001F44D\U0001F3FD…"},
      {"a\r\n\r\nb", 2, "a…"},         // "a b" is three characters
  };
  for (const CleanCase& c : cases) {
    const std::string cleaned = cleanLine(c.text, c.max);
    EXPECT_EQ(cleaned, c.expected) << *c.text << " max " << c.max;
    EXPECT_LE(graphemeCount(cleaned), static_cast<std::size_t>(std::max<int64_t>(c.max, 0))) << *c.text;
  }
}

TEST(CleanLine, LongLabelIsExactlyMaxCharacters) {
  std::string label;
  for (int i = 0; i < 300; ++i) label += "e\u0301\U0001F1EB\U0001F1F7 ";
  const std::string cleaned = cleanLine(label, 200);
  EXPECT_EQ(graphemeCount(cleaned), 200u);
  EXPECT_TRUE(cleaned.ends_with("…"));
  EXPECT_TRUE(cleaned.starts_with("e\u0301\U0001F1EB\U0001F1F7 e\u0301"));
}

}  // namespace
}  // namespace quorl
