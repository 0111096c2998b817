#include "text/unicode_text.h"

#include <utf8proc.h>

#include "text/utf8.h"

namespace quorl {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// True when the cluster that starts with this ASCII byte certainly ends right after it: every
// ASCII scalar is Control, CR, LF or Other for grapheme breaking, so a break follows unless it
// is CR before LF, or the next scalar is a non-ASCII one that may extend the cluster.
bool asciiClusterEndsAfter(unsigned char byte, std::string_view text, std::size_t at) {
  if (at + 1 == text.size()) return true;
  const auto next = static_cast<unsigned char>(text[at + 1]);
  if (byte == '\r') return next != '\n';
  return next < 0x80 || byte < 0x20 || byte == 0x7F;
}

}  // namespace

// PropList.txt lists the set; a table needs no look-up in the library's category data.
bool isWhiteSpace(char32_t scalar) {
  switch (scalar) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0020:
    case 0x0085: case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000:
      return true;
    default:
      return scalar >= 0x2000 && scalar <= 0x200A;
  }
}

bool isSeparator(char32_t scalar) { return scalar >= 0x20 && scalar != 0x85 && isWhiteSpace(scalar); }

std::size_t skipWhiteSpace(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    const Scalar scalar = decodeScalar(text, at);
    if (!isWhiteSpace(scalar.value)) break;
    at += scalar.length;
  }
  return at;
}

std::string_view trimWhiteSpace(std::string_view text) {
  const std::size_t start = skipWhiteSpace(text, 0);
  std::size_t end = text.size();
  while (end > start) {
    // The last scalar starts at most three continuation bytes back; where the bytes before the
    // end are not one whole sequence, the end is not white space.
    std::size_t lead = end - 1;
    while (lead > start && end - lead < 4 && isContinuation(static_cast<unsigned char>(text[lead]))) --lead;
    const Scalar last = decodeScalar(text.substr(0, end), lead);
    if (last.length != end - lead || !isWhiteSpace(last.value)) break;
    end = lead;
  }
  return text.substr(start, end - start);
}

std::size_t graphemeEnd(std::string_view text, std::size_t start) {
  const auto lead = static_cast<unsigned char>(text[start]);
  if (lead < 0x80 && asciiClusterEndsAfter(lead, text, start)) return start + 1;

  // The break state may start from zero at every cluster boundary, so each cluster is
  // measured on its own; the stateful call keeps regional-indicator pairs and emoji ZWJ
  // sequences together (the stateless one does not).
  utf8proc_int32_t state = 0;
  Scalar previous = decodeScalar(text, start);
  std::size_t at = start + previous.length;
  while (at < text.size()) {
    const Scalar next = decodeScalar(text, at);
    if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous.value),
                                         static_cast<utf8proc_int32_t>(next.value), &state)) {
      break;
    }
    previous = next;
    at += next.length;
  }
  return at;
}

std::size_t graphemeCount(std::string_view text) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    at = byte < 0x80 && asciiClusterEndsAfter(byte, text, at) ? at + 1 : graphemeEnd(text, at);
    ++count;
  }
  return count;
}

std::string_view graphemePrefix(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < count && end < text.size(); ++taken) end = graphemeEnd(text, end);
  return text.substr(0, end);
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Scalar scalar = decodeScalar(text, at);
    units += scalar.value > 0xFFFF ? 2 : 1;
    at += scalar.length;
  }
  return units;
}

std::string lowerCased(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Scalar scalar = decodeScalar(text, at);
    at += scalar.length;
    if (scalar.value < 0x80) {
      out += static_cast<char>(scalar.value >= 'A' && scalar.value <= 'Z' ? scalar.value + 32 : scalar.value);
    } else if (scalar.value == 0x0130) {
      // The one unconditional lower-case mapping of more than one scalar (SpecialCasing.txt).
      out += "i\u0307";
    } else {
      appendScalar(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(scalar.value))));
    }
  }
  return out;
}

}  // namespace quorl
