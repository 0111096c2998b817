#include "protocol/json.h"

#include <cmath>

namespace quorl {

std::optional<int64_t> integralBelow9e15(double value) {
  // The magnitude test comes first: it also turns away NaN and the infinities.
  if (!(std::fabs(value) < 9e15) || std::round(value) != value) {
    return std::nullopt;
  }
  return static_cast<int64_t>(value);  // -0.0 becomes 0
}

std::optional<bool> JSON::asBool() const {
  if (const bool* b = std::get_if<bool>(&value_)) {
    return *b;
  }
  return std::nullopt;
}

std::optional<double> JSON::asDouble() const {
  if (const double* d = std::get_if<double>(&value_)) {
    return *d;
  }
  return std::nullopt;
}

std::optional<int64_t> JSON::asInt() const {
  if (const double* d = std::get_if<double>(&value_)) {
    return integralBelow9e15(*d);
  }
  return std::nullopt;
}

const std::string* JSON::asString() const { return std::get_if<std::string>(&value_); }

const JSON::Array* JSON::asArray() const { return std::get_if<Array>(&value_); }

const JSON::Object* JSON::asObject() const { return std::get_if<Object>(&value_); }

JSON::Array* JSON::asArray() { return std::get_if<Array>(&value_); }

JSON::Object* JSON::asObject() { return std::get_if<Object>(&value_); }

const JSON* JSON::find(std::string_view key) const {
  const Object* members = asObject();
  if (members == nullptr) {
    return nullptr;
  }
  auto member = members->find(key);
  return member == members->end() ? nullptr : &member->second;
}

JSON& JSON::set(std::string key, JSON value) {
  if (!isObject()) {
    value_ = Object();
  }
  std::get<Object>(value_).insert_or_assign(std::move(key), std::move(value));
  return *this;
}

}  // namespace quorl
