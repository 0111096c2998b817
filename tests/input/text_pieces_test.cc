#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/keys.h"

namespace quorl {
namespace {

using Pieces = std::vector<TextPiece>;

TextPiece text(std::string s) { return TextPiece::ofText(std::move(s)); }
const TextPiece newline = TextPiece::newline();

const std::string grinning = "\U0001F600";                                          // 2 units
const std::string flag = "\U0001F1EB\U0001F1F7";                                     // 4 units
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";  // 11 units
const std::string eAcute = "e\u0301";                                                // 2 units

std::string letters(std::size_t n) { return std::string(n, 'x'); }

struct PiecesCase {
  std::string name;
  std::string text;
  std::size_t maxUTF16;
  Pieces pieces;
};

TEST(TextPieces, ChunksByUtf16LengthWithoutSplittingCharacters) {
  const std::vector<PiecesCase> cases{
      {"empty", "", 20, {}},
      {"short", "hello", 20, {text("hello")}},
      {"exactly full", letters(20), 20, {text(letters(20))}},
      {"one over", letters(21), 20, {text(letters(20)), text("x")}},
      {"45 letters", letters(45), 20, {text(letters(20)), text(letters(20)), text(letters(5))}},
      {"emoji does not fit", letters(19) + grinning, 20, {text(letters(19)), text(grinning)}},
      {"emoji just fits", letters(18) + grinning + "y", 20, {text(letters(18) + grinning), text("y")}},
      {"flag of two code points", letters(17) + flag, 20, {text(letters(17)), text(flag)}},
      {"flag fits", letters(16) + flag, 20, {text(letters(16) + flag)}},
      {"character over the limit", "ab" + family + "c", 5, {text("ab"), text(family), text("c")}},
      {"combining marks stay", eAcute + eAcute + eAcute, 3, {text(eAcute), text(eAcute), text(eAcute)}},
      {"limit zero", "ab", 0, {text("a"), text("b")}},
      {"line feed", "a\nb", 20, {text("a"), newline, text("b")}},
      {"crlf is one break", "a\r\nb", 20, {text("a"), newline, text("b")}},
      {"cr alone", "a\rb", 20, {text("a"), newline, text("b")}},
      {"lf then cr", "\n\r", 20, {newline, newline}},
      {"two line feeds", "\n\n", 20, {newline, newline}},
      {"cr then crlf", "\r\r\n", 20, {newline, newline}},
      {"break restarts the count", letters(15) + "\n" + letters(15), 20,
       {text(letters(15)), newline, text(letters(15))}},
      {"trailing break", "ab\n", 20, {text("ab"), newline}},
      {"leading break", "\nab", 20, {newline, text("ab")}},
      {"other separators are characters", "a\u2028b\u0085c", 20, {text("a\u2028b\u0085c")}},
      {"undecodable bytes kept", "a\xff" "b", 2, {text("a\xff"), text("b")}},
  };
  for (const auto& c : cases) EXPECT_EQ(textPieces(c.text, c.maxUTF16), c.pieces) << c.name;
}

TEST(PressesReturn, SubmitOrALineBreak) {
  EXPECT_FALSE(pressesReturn("hi", false));
  EXPECT_FALSE(pressesReturn("", false));
  EXPECT_FALSE(pressesReturn("a\u2028b\u0085", false));
  EXPECT_TRUE(pressesReturn("hi\r", false));
  EXPECT_TRUE(pressesReturn("a\nb", false));
  EXPECT_TRUE(pressesReturn("a\r\nb", false));
  EXPECT_TRUE(pressesReturn("", true));
  EXPECT_TRUE(pressesReturn("hi", true));
}

}  // namespace
}  // namespace quorl
