#include "protocol/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl {
namespace {

std::vector<std::string> split(const std::vector<std::string>& pieces) {
  std::vector<std::string> lines;
  auto collect = [&](std::string_view line) { lines.emplace_back(line); };
  LineSplitter splitter;
  for (const std::string& piece : pieces) splitter.feed(piece, collect);
  splitter.finish(collect);
  return lines;
}

TEST(LineSplitter, CutsAtEveryLineFeedWhereverThePiecesBreak) {
  const std::string input = std::string("one\r\n\ntwo\0x\n  \nlast", 19);
  const std::vector<std::string> expected = {"one\r", "", std::string("two\0x", 5), "  ", "last"};
  EXPECT_EQ(split({input}), expected);
  for (size_t a = 0; a <= input.size(); ++a) {
    for (size_t b = a; b <= input.size(); ++b) {
      EXPECT_EQ(split({input.substr(0, a), input.substr(a, b - a), input.substr(b)}), expected)
          << "cut at " << a << " and " << b;
    }
  }
  std::vector<std::string> bytes;
  for (char c : input) bytes.emplace_back(1, c);
  EXPECT_EQ(split(bytes), expected);
}

TEST(LineSplitter, EndOfInputAddsOnlyANonEmptyRest) {
  EXPECT_EQ(split({"a\n"}), std::vector<std::string>{"a"});
  EXPECT_EQ(split({"\n"}), std::vector<std::string>{""});
  EXPECT_EQ(split({""}), std::vector<std::string>{});
  EXPECT_EQ(split({"a"}), std::vector<std::string>{"a"});
}

TEST(LineSplitter, JoinsALongLineFromManyPieces) {
  const std::string line(1024 * 1024, 'x');
  std::vector<std::string> pieces;
  for (size_t at = 0; at < line.size(); at += 4096) pieces.push_back(line.substr(at, 4096));
  pieces.back() += "\nnext";
  EXPECT_EQ(split(pieces), (std::vector<std::string>{line, "next"}));
}

}  // namespace
}  // namespace quorl
