#include <algorithm>
#include <charconv>
#include <limits>

#include "protocol/json.h"
#include "protocol/json_text.h"
#include "text/utf8.h"

namespace quorl {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One pass over the text, building the value in place. Failures throw at once; the success path
// throws nothing and copies each string once.
class Reader {
 public:
  explicit Reader(std::string_view text) : begin_(text.data()), p_(begin_), end_(begin_ + text.size()) {}

  JSON document() {
    JSON result;
    skipSpace();
    value(result, 0);
    skipSpace();
    if (p_ != end_) {
      fail("unexpected text after the value");
    }
    return result;
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw JSONError("invalid JSON at byte " + std::to_string(p_ - begin_) + ": " + what);
  }

  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
      ++p_;
    }
  }

  // Consumes c, which may be preceded by white space.
  bool take(char c) {
    skipSpace();
    if (p_ != end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }

  // depth: the number of arrays and objects that enclose the value.
  void value(JSON& out, int depth) {
    if (p_ == end_) {
      fail("expected a value");
    }
    switch (*p_) {
      case '{': object(out, depth + 1); return;
      case '[': array(out, depth + 1); return;
      case '"': {
        ++p_;
        std::string text;
        string(text);
        out = std::move(text);
        return;
      }
      case 't': literal("true"); out = true; return;
      case 'f': literal("false"); out = false; return;
      case 'n': literal("null"); out = nullptr; return;
      default: out = number(); return;
    }
  }

  void enter(int depth) {
    if (depth > JSON::maxDepth) {
      fail("nested too deeply");
    }
    ++p_;
  }

  void array(JSON& out, int depth) {
    enter(depth);
    out = JSON::Array();
    JSON::Array& elements = *out.asArray();
    if (take(']')) {
      return;
    }
    do {
      skipSpace();
      value(elements.emplace_back(), depth);
    } while (take(','));
    if (!take(']')) {
      fail("expected ',' or ']'");
    }
  }

  // A key that appears again replaces the member read before: the last occurrence wins.
  void object(JSON& out, int depth) {
    enter(depth);
    out = JSON::Object();
    JSON::Object& members = *out.asObject();
    if (take('}')) {
      return;
    }
    std::string key;
    do {
      if (!take('"')) {
        fail("expected a string key");
      }
      key.clear();
      string(key);
      if (!take(':')) {
        fail("expected ':'");
      }
      skipSpace();
      value(members[key], depth);
    } while (take(','));
    if (!take('}')) {
      fail("expected ',' or '}'");
    }
  }

  void literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
      fail("expected a value");
    }
    p_ += word.size();
  }

  // Reads the rest of a string whose opening quote has been consumed, appending it to out.
  void string(std::string& out) {
    const char* run = p_;  // start of the bytes not yet copied
    while (true) {
      p_ = skipPlainStringBytes(p_, end_);
      if (p_ == end_) {
        fail("unterminated string");
      }
      auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.append(run, p_ - run);
        ++p_;
        return;
      }
      if (c == '\\') {
        out.append(run, p_ - run);
        escape(out);
        run = p_;
      } else if (c < 0x20) {
        fail("unescaped control character in string");
      } else {
        // Non-ASCII text often comes in runs: check them here rather than going back to the
        // plain scan after each character.
        do {
          Utf8Sequence sequence = utf8Sequence(p_, end_);
          if (!sequence.valid) {
            fail("invalid UTF-8 in string");
          }
          p_ += sequence.length;
        } while (p_ != end_ && static_cast<unsigned char>(*p_) >= 0x80);
      }
    }
  }

  // p_ is at a reverse solidus.
  void escape(std::string& out) {
    ++p_;
    if (p_ == end_) {
      fail("unterminated string");
    }
    char c = *p_++;
    switch (c) {
      case '"': case '\\': case '/': out += c; return;
      case 'b': out += '\b'; return;
      case 'f': out += '\f'; return;
      case 'n': out += '\n'; return;
      case 'r': out += '\r'; return;
      case 't': out += '\t'; return;
      case 'u': break;
      default: --p_; fail("invalid escape");
    }
    char32_t unit = hex4(p_);
    if (unit > 0xFFFF) {
      fail("invalid \\u escape");
    }
    p_ += 4;
    char32_t code = unit;
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A lone surrogate has no character of its own: it reads as U+FFFD, and whatever follows
      // it is read on its own.
      code = 0xFFFD;
      if (unit <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
        char32_t low = hex4(p_ + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          p_ += 6;
        }
      }
    }
    appendScalar(out, code);
  }

  // The value of four hex digits at p, or a value above 0xFFFF when they are not four hex digits.
  char32_t hex4(const char* p) const {
    if (end_ - p < 4) {
      return 0x10000;
    }
    char32_t result = 0;
    for (int i = 0; i < 4; ++i) {
      char c = p[i];
      char32_t digit;
      if (isDigit(c)) {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return 0x10000;
      }
      result = result << 4 | digit;
    }
    return result;
  }

  // Checks the RFC grammar first (std::from_chars alone would take "1.", ".5", "inf" and more),
  // then converts. Plain integers of up to 18 digits, the common case, fit in 64 bits and
  // convert to the nearest double directly.
  double number() {
    const char* start = p_;
    bool negative = p_ != end_ && *p_ == '-';
    if (negative) {
      ++p_;
    }
    const char* digits = p_;
    if (p_ != end_ && *p_ == '0') {
      ++p_;  // no further integer digits: a leading zero stands alone
    } else {
      requireDigits("expected a value");
    }
    bool integer = true;
    if (p_ != end_ && *p_ == '.') {
      integer = false;
      ++p_;
      requireDigits("expected a digit after '.'");
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
        ++p_;
      }
      requireDigits("expected a digit in the exponent");
    }
    if (integer && p_ - digits <= 18) {
      uint64_t value = 0;
      for (const char* digit = digits; digit != p_; ++digit) {
        value = value * 10 + static_cast<uint64_t>(*digit - '0');
      }
      double magnitude = static_cast<double>(value);
      return negative ? -magnitude : magnitude;
    }
    double result;
    auto [end, error] = std::from_chars(start, p_, result);
    if (error == std::errc::result_out_of_range) {
      return outOfRange(start, negative);
    }
    if (error != std::errc() || end != p_) {
      fail("invalid number");
    }
    return result;
  }

  void requireDigits(const char* what) {
    if (p_ == end_ || !isDigit(*p_)) {
      fail(what);
    }
    while (p_ != end_ && isDigit(*p_)) {
      ++p_;
    }
  }

  // A number of valid grammar, from start to p_, whose magnitude a double cannot hold: infinity
  // when it is 1 or more, zero otherwise (both of its sign). The decimal exponent of its leading
  // digit tells which; the overflowing ones have it far above zero and the others far below.
  double outOfRange(const char* start, bool negative) const {
    const char* p = negative ? start + 1 : start;
    int64_t scale = 0;  // the number is below 10^scale and at least 10^(scale - 1)
    if (*p == '0') {
      ++p;
      if (p != p_ && *p == '.') {
        for (++p; p != p_ && *p == '0'; ++p) {
          --scale;
        }
      }
    } else {
      while (p != p_ && isDigit(*p)) {
        ++scale;
        ++p;
      }
    }
    while (p != p_ && *p != 'e' && *p != 'E') {
      ++p;
    }
    int64_t exponent = 0;
    if (p != p_) {
      ++p;
      bool negativeExponent = *p == '-';
      if (*p == '+' || *p == '-') {
        ++p;
      }
      constexpr int64_t cap = int64_t{1} << 40;  // far beyond any double, far from overflow
      for (; p != p_; ++p) {
        exponent = std::min(exponent * 10 + (*p - '0'), cap);
      }
      if (negativeExponent) {
        exponent = -exponent;
      }
    }
    double magnitude = scale + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
};

}  // namespace

JSON JSON::parse(std::string_view text) { return Reader(text).document(); }

}  // namespace quorl
