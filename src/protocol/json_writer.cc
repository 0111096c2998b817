#include <algorithm>
#include <charconv>
#include <cmath>

#include "protocol/json.h"
#include "protocol/json_text.h"
#include "text/utf8.h"

namespace quorl {
namespace {

void writeNumber(double value, std::string& out) {
  if (!std::isfinite(value)) {
    throw JSONError("a non-finite number cannot be written as JSON");
  }
  char buffer[32];  // enough for any int64_t and any shortest double
  std::to_chars_result end;
  if (std::optional<int64_t> integer = integralBelow9e15(value)) {
    end = std::to_chars(buffer, buffer + sizeof buffer, *integer);
  } else {
    end = std::to_chars(buffer, buffer + sizeof buffer, value);  // shortest round-trip form
  }
  out.append(buffer, end.ptr);
}

// The escape of each control character: the short form where JSON has one, \u00xx otherwise.
constexpr std::string_view controlEscapes[0x20] = {
    "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
    "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
    "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
    "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f",
};

// c is an ASCII byte that is not plain.
void writeEscape(unsigned char c, std::string& out) {
  std::string_view escape = c < 0x20 ? controlEscapes[c] : c == '"' ? "\\\"" : "\\\\";
  out.append(escape.data(), escape.size());
}

// Clean text is copied in blocks of this size right after they are scanned, while they are still
// in the cache; one copy of a long run after its whole scan reads it from memory a second time.
constexpr std::ptrdiff_t copyBlock = 2048;

void writeString(std::string_view text, std::string& out) {
  // Room for the text as it is and some to spare for what follows, made up front: a large string
  // then costs one allocation, not a chain of doublings that each copy all that was written so
  // far, nor a doubling right after it. Growth stays geometric.
  const std::size_t needed = out.size() + text.size() + 2;
  if (needed > out.capacity()) {
    out.reserve(std::max(needed + needed / 8, 2 * out.capacity()));
  }
  out += '"';
  const char* p = text.data();
  const char* end = p + text.size();
  const char* run = p;  // start of the bytes not yet copied
  while (p != end) {
    const char* limit = p + std::min(end - p, copyBlock);
    p = skipPlainStringBytes(p, limit);
    if (p == limit) {
      out.append(run, p - run);
      run = p;
    } else if (auto c = static_cast<unsigned char>(*p); c < 0x80) {
      out.append(run, p - run);
      writeEscape(c, out);
      run = ++p;
    } else {
      // Non-ASCII text often comes in runs (a word of Greek, a line of Japanese): check them
      // here rather than going back to the plain scan after each character.
      do {
        Utf8Sequence sequence = utf8Sequence(p, end);
        if (!sequence.valid) {
          out.append(run, p - run);
          out.append("\xEF\xBF\xBD", 3);  // U+FFFD
          run = p + sequence.length;
        }
        p += sequence.length;
      } while (p != end && static_cast<unsigned char>(*p) >= 0x80);
    }
  }
  out.append(run, p - run);
  out += '"';
}

// Recursion is bounded by the depth of the value; values read from text are at most
// JSON::maxDepth deep.
void writeValue(const JSON& value, std::string& out) {
  if (const std::string* text = value.asString()) {
    writeString(*text, out);
  } else if (std::optional<double> number = value.asDouble()) {
    writeNumber(*number, out);
  } else if (const JSON::Object* members = value.asObject()) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : *members) {  // std::map: ascending byte order
      if (!first) {
        out += ',';
      }
      first = false;
      writeString(key, out);
      out += ':';
      writeValue(member, out);
    }
    out += '}';
  } else if (const JSON::Array* elements = value.asArray()) {
    out += '[';
    bool first = true;
    for (const JSON& element : *elements) {
      if (!first) {
        out += ',';
      }
      first = false;
      writeValue(element, out);
    }
    out += ']';
  } else if (std::optional<bool> flag = value.asBool()) {
    out += *flag ? "true" : "false";
  } else {
    out += "null";
  }
}

}  // namespace

void JSON::writeTo(std::string& out) const {
  const std::size_t former = out.size();
  try {
    writeValue(*this, out);
  } catch (...) {
    out.resize(former);
    throw;
  }
}

std::string JSON::write() const {
  std::string out;
  writeValue(*this, out);
  return out;
}

}  // namespace quorl
