#include "input/key_separator.h"

#include <gtest/gtest.h>

// GCC's flow analysis, with the sanitizers on, reports false "may be used uninitialized"
// warnings inside the standard library's regex engine.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <vector>

namespace quorl {
namespace {

std::vector<std::string> split(std::string_view text) {
  const auto pieces = splitAtSeparators(text);
  return {pieces.begin(), pieces.end()};
}

using Pieces = std::vector<std::string>;

struct SplitCase {
  std::string text;
  Pieces pieces;
};

TEST(KeySeparator, SplitsAtSignsThatHaveACharacterAfterThem) {
  const std::vector<SplitCase> cases{
      {"", {""}},
      {"a", {"a"}},
      {"cmd+a", {"cmd", "a"}},
      {"cmd - a", {"cmd", "a"}},
      {"cmd++", {"cmd", "+"}},
      {"cmd+-", {"cmd", "-"}},
      {"cmd+", {"cmd+"}},
      {"+", {"+"}},
      {"-", {"-"}},
      {"++", {"", "+"}},
      {"+a", {"", "a"}},
      {" +a", {"", "a"}},
      {"a +", {"a +"}},
      {"a + + b", {"a", "", "b"}},
      {"cmd+ +", {"cmd", "+"}},
      // The trailing white space gives back until the look-ahead sees a non-terminator.
      {"a+ ", {"a", " "}},
      {"a+\n", {"a+\n"}},
      {"a+\n\r", {"a+\n\r"}},
      {"a+\n ", {"a", " "}},
      {"a+ \n", {"a", " \n"}},
      {"a+\nb", {"a", "b"}},
      // White space and line terminators beyond ASCII.
      {"a\u00A0+\u3000b", {"a", "b"}},
      {"a+\u2028", {"a+\u2028"}},
      {"a+\u0085", {"a+\u0085"}},
      {"a+\u2029\u00A0", {"a", "\u00A0"}},
      {"a+\u200Bb", {"a", "\u200Bb"}},  // a zero-width space is not white space
      // An ill-formed byte is a character like any other.
      {"a\xff+b", {"a\xff", "b"}},
      {"a+\xff", {"a", "\xff"}},
      {"a+\xe2\x80", {"a", "\xe2\x80"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.text), c.pieces) << "text: \"" << c.text << '"';
}

// The same splitting done by an engine that runs the expression itself. The alphabet leaves out
// \v and \f, the only characters where its "." differs from ours.
Pieces splitWithRegex(const std::string& text) {
  static const std::regex separator(R"(\s*[+-]\s*(?=.))");
  Pieces pieces;
  auto begin = text.cbegin();
  std::smatch match;
  while (std::regex_search(begin, text.cend(), match, separator)) {
    pieces.emplace_back(begin, match[0].first);
    begin = match[0].second;
  }
  pieces.emplace_back(begin, text.cend());
  return pieces;
}

TEST(KeySeparator, AgreesWithTheRegularExpressionOnEveryShortText) {
  const std::string alphabet = "a+- \t\n\r";
  std::vector<std::string> texts{""};
  for (std::size_t length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    for (const auto& text : texts) {
      if (text.size() + 1 != length) continue;
      for (const char c : alphabet) longer.push_back(text + c);
    }
    texts.insert(texts.end(), longer.begin(), longer.end());
  }
  for (const auto& text : texts) {
    ASSERT_EQ(split(text), splitWithRegex(text)) << "text: \"" << text << '"';
  }
}

}  // namespace
}  // namespace quorl
