#include "input/keys.h"
#include "text/unicode_text.h"
#include "text/utf8.h"

namespace quorl {

namespace {

// A line feed or carriage return is always a character of its own, or "\r\n" together.
bool isLineBreak(std::string_view character) {
  return character == "\n" || character == "\r" || character == "\r\n";
}

// Calls visit with each user-perceived character of text, in order.
template <typename Visit>
void forEachCharacter(std::string_view text, Visit visit) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = graphemeEnd(text, at);
    visit(text.substr(at, end - at));
    at = end;
  }
}

}  // namespace

std::vector<TextPiece> textPieces(std::string_view text, std::size_t maxUTF16) {
  std::vector<TextPiece> pieces;
  // The chunk is always a contiguous slice of text.
  std::string_view chunk;
  std::size_t chunkUnits = 0;
  const auto emitChunk = [&] {
    if (!chunk.empty()) pieces.push_back(TextPiece::ofText(std::string(chunk)));
    chunk = {};
    chunkUnits = 0;
  };
  forEachCharacter(text, [&](std::string_view character) {
    if (isLineBreak(character)) {
      emitChunk();
      pieces.push_back(TextPiece::newline());
      return;
    }
    const std::size_t units = utf16Length(character);
    if (chunkUnits + units > maxUTF16) emitChunk();
    chunk = chunk.empty() ? character : std::string_view(chunk.data(), chunk.size() + character.size());
    chunkUnits += units;
  });
  emitChunk();
  return pieces;
}

bool pressesReturn(std::string_view text, bool submit) {
  if (submit) return true;
  bool lineBreak = false;
  forEachCharacter(text, [&](std::string_view character) { lineBreak = lineBreak || isLineBreak(character); });
  return lineBreak;
}

namespace {

// Calls visit with each scalar value of text until it answers true; answers whether one did.
template <typename Visit>
bool anyScalar(std::string_view text, Visit visit) {
  for (std::size_t at = 0; at < text.size();) {
    const Scalar scalar = decodeScalar(text, at);
    if (visit(scalar.value)) return true;
    at += scalar.length;
  }
  return false;
}

}  // namespace

bool holdsControlCharacter(std::string_view text) {
  return anyScalar(text, [](char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); });
}

std::optional<char32_t> untypableCharacter(std::string_view text) {
  std::optional<char32_t> found;
  anyScalar(text, [&](char32_t c) {
    // Tab and the line breaks are typed as the keys that write them; every other control
    // character (escape, backspace, U+0004, DEL, C1) would press a key that acts, or nothing.
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool typedAsKey = c == '\t' || c == '\n' || c == '\r';
    if ((control && !typedAsKey) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) found = c;
    return found.has_value();
  });
  return found;
}

}  // namespace quorl
