#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorl {

// Reading malformed text, or writing a non-finite number, throws this.
struct JSONError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The one value type of the wire: a tagged variant with value semantics. Numbers are doubles;
// integers are numbers whose value is integral. Object keys are kept sorted by byte order, which
// is the order the writer needs.
class JSON {
 public:
  using Array = std::vector<JSON>;
  using Object = std::map<std::string, JSON, std::less<>>;

  // Reading fails on nesting deeper than this many arrays and objects.
  static constexpr int maxDepth = 1024;

  JSON() : value_(nullptr) {}
  JSON(std::nullptr_t) : value_(nullptr) {}
  JSON(bool b) : value_(b) {}
  JSON(int n) : value_(static_cast<double>(n)) {}
  JSON(long n) : value_(static_cast<double>(n)) {}
  JSON(long long n) : value_(static_cast<double>(n)) {}
  JSON(unsigned n) : value_(static_cast<double>(n)) {}
  JSON(unsigned long n) : value_(static_cast<double>(n)) {}
  JSON(unsigned long long n) : value_(static_cast<double>(n)) {}
  JSON(double d) : value_(d) {}
  JSON(std::string s) : value_(std::move(s)) {}
  JSON(std::string_view s) : value_(std::string(s)) {}
  JSON(const char* s) : value_(std::string(s)) {}
  JSON(Array a) : value_(std::move(a)) {}
  JSON(Object o) : value_(std::move(o)) {}

  // JSON::object({{"a", 1}, {"b", "x"}}) and JSON::array({1, "x"}).
  static JSON object(std::initializer_list<Object::value_type> members = {}) { return JSON(Object(members)); }
  static JSON array(std::initializer_list<JSON> elements = {}) { return JSON(Array(elements)); }

  bool isNull() const { return std::holds_alternative<std::nullptr_t>(value_); }
  bool isBool() const { return std::holds_alternative<bool>(value_); }
  bool isNumber() const { return std::holds_alternative<double>(value_); }
  bool isString() const { return std::holds_alternative<std::string>(value_); }
  bool isArray() const { return std::holds_alternative<Array>(value_); }
  bool isObject() const { return std::holds_alternative<Object>(value_); }

  // Accessors answer absent (nullopt / nullptr) whenever the value holds another alternative.
  std::optional<bool> asBool() const;
  std::optional<double> asDouble() const;
  // Integral, finite, and of magnitude strictly below 9e15; absent otherwise.
  std::optional<int64_t> asInt() const;
  const std::string* asString() const;
  const Array* asArray() const;
  const Object* asObject() const;
  Array* asArray();
  Object* asObject();
  // The member under key of an object; absent for other alternatives and missing keys.
  const JSON* find(std::string_view key) const;

  // Sets a member, turning a non-object into an empty object first. Answers this value, so that
  // calls chain.
  JSON& set(std::string key, JSON value);

  // Structural equality; numbers compare as IEEE doubles (NaN equals nothing).
  friend bool operator==(const JSON& a, const JSON& b) { return a.value_ == b.value_; }

  // Strict RFC 8259 text to value. Throws JSONError on malformed text (including invalid UTF-8
  // inside a string) or on nesting beyond maxDepth. Where the RFC leaves a choice:
  // - an object that repeats a key keeps the last occurrence;
  // - a number beyond the range of a double reads as an infinity of its sign, one too small for
  //   it as zero of its sign (so {"x":1e400} is read, and is then refused as non-finite);
  // - a \u escape of a lone surrogate reads as U+FFFD, so strings always hold valid UTF-8.
  static JSON parse(std::string_view text);
  // Compact text, keys in byte order. Throws JSONError on a non-finite number. Control characters
  // take the short escapes \b \f \n \r \t where JSON has one and \u00xx otherwise; bytes that
  // are not valid UTF-8 are written as U+FFFD, so the text is always valid JSON.
  std::string write() const;
  // Appends the text to out; on failure out keeps its former content.
  void writeTo(std::string& out) const;

 private:
  std::variant<bool, double, std::string, Array, Object, std::nullptr_t> value_;
};

// The integer test shared by the int accessor and the writer: finite, integral, |value| < 9e15.
std::optional<int64_t> integralBelow9e15(double value);

}  // namespace quorl
