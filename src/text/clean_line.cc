#include "text/clean_line.h"

#include <cstddef>

#include "text/unicode_text.h"
#include "text/utf8.h"

namespace quorl {
namespace {

bool isDroppedFormat(char32_t scalar) {
  return (scalar >= 0x200B && scalar <= 0x200F) || (scalar >= 0x202A && scalar <= 0x202E) ||
         (scalar >= 0x2060 && scalar <= 0x206F) || scalar == 0xFEFF;
}

// Control characters (C0, DEL, C1) and the separators Zs, Zl, Zp.
bool isLineWhitespace(char32_t scalar) {
  return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F) || isSeparator(scalar);
}

bool isPrintableAscii(unsigned char byte) { return byte > 0x20 && byte < 0x7F; }

}  // namespace

std::string cleanLine(std::optional<std::string_view> text, int64_t max) {
  // A maximum below 1 leaves room for nothing, not even the ellipsis.
  if (!text || text->empty() || max < 1) return {};
  const std::string_view in = *text;
  std::string out;
  out.reserve(in.size());
  bool spacePending = false;  // whitespace seen since the last kept character
  auto keep = [&](std::string_view piece) {
    if (spacePending && !out.empty()) out += ' ';
    spacePending = false;
    out += piece;
  };
  for (std::size_t at = 0; at < in.size();) {
    if (isPrintableAscii(static_cast<unsigned char>(in[at]))) {
      std::size_t end = at + 1;
      while (end < in.size() && isPrintableAscii(static_cast<unsigned char>(in[end]))) ++end;
      keep(in.substr(at, end - at));
      at = end;
      continue;
    }
    const Scalar scalar = decodeScalar(in, at);
    if (isLineWhitespace(scalar.value)) {
      spacePending = true;
    } else if (scalar.value == replacementCharacter) {
      keep("\uFFFD");  // also stands for ill-formed bytes, which are not copied
    } else if (!isDroppedFormat(scalar.value)) {
      keep(in.substr(at, scalar.length));
    }
    at += scalar.length;
  }

  // A cluster takes at least one byte, so a short text needs no counting.
  const auto limit = static_cast<std::size_t>(max);
  if (out.size() <= limit) return out;
  const std::size_t headEnd = graphemePrefix(out, limit - 1).size();
  if (headEnd == out.size() || graphemeEnd(out, headEnd) == out.size()) return out;
  out.resize(headEnd);
  out += "…";
  return out;
}

}  // namespace quorl
