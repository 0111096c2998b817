#include <charconv>
#include <cmath>

#include "protocol/json.h"
#include "protocol/json_text.h"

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

void writeEscape(unsigned char c, std::string& out) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: {
      constexpr char hex[] = "0123456789abcdef";
      const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
      out.append(escape, sizeof escape);
    }
  }
}

void writeString(std::string_view text, std::string& out) {
  out += '"';
  const char* p = text.data();
  const char* end = p + text.size();
  const char* run = p;  // start of the bytes not yet copied
  while (true) {
    p = skipPlainStringBytes(p, end);
    if (p == end) {
      break;
    }
    auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      out.append(run, p);
      writeEscape(c, out);
      run = ++p;
      continue;
    }
    Utf8Sequence sequence = utf8Sequence(p, end);
    if (!sequence.valid) {
      out.append(run, p);
      out += "\xEF\xBF\xBD";  // U+FFFD
      run = p + sequence.length;
    }
    p += sequence.length;
  }
  out.append(run, end);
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
