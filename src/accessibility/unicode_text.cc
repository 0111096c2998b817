#include "accessibility/unicode_text.h"

#include <utf8proc.h>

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

Scalar decodeScalar(std::string_view text, std::size_t at) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + at;
  const std::size_t available = text.size() - at;
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return {lead, 1};

  // Well-formed sequences (Unicode table 3-7): the second byte's range depends on the lead byte
  // so that overlong forms, surrogates and values above U+10FFFF are refused.
  std::size_t length = 0;
  char32_t value = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {replacementCharacter, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char byte = i < available ? bytes[i] : 0;
    const bool fits = i < available && (i == 1 ? byte >= low && byte <= high : isContinuation(byte));
    if (!fits) return {replacementCharacter, i};  // the maximal ill-formed subpart
    value = (value << 6) | (byte & 0x3F);
  }
  return {value, length};
}

void appendScalar(std::string& out, char32_t scalar) {
  if (scalar < 0x80) {
    out += static_cast<char>(scalar);
  } else if (scalar < 0x800) {
    out += static_cast<char>(0xC0 | (scalar >> 6));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else if (scalar < 0x10000) {
    out += static_cast<char>(0xE0 | (scalar >> 12));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (scalar >> 18));
    out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  }
}

bool isSeparator(char32_t scalar) {
  if (scalar < 0x80) return scalar == ' ';
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(scalar))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

bool isWhitespaceOrNewline(char32_t scalar) {
  return (scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x85 || isSeparator(scalar);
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
