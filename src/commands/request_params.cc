#include "commands/request_params.h"

#include "protocol/helper_error.h"
#include "protocol/refused.h"

namespace quorl {

const JSON* param(const Request& request, std::string_view key) {
  auto member = request.params.find(key);
  return member == request.params.end() ? nullptr : &member->second;
}

std::string requiredString(const Request& request, std::string_view key) {
  const JSON* value = param(request, key);
  const std::string* text = value ? value->asString() : nullptr;
  if (!text || text->empty()) throw HelperError::badRequest(std::string(key) + " is required", request.id);
  return *text;
}

AllowedSet allowed(const Request& request) {
  const JSON* value = param(request, "allowedBundleIds");
  if (!value || !value->isArray()) throw HelperError::badRequest("allowedBundleIds is required", request.id);
  AllowedSet ids = stringSetParam(request, "allowedBundleIds");
  if (ids.empty()) throw Refused(Refusal::noApp(), "no app is allowed");
  return ids;
}

std::optional<int64_t> intParam(const Request& request, std::string_view key) {
  const JSON* value = param(request, key);
  return value ? value->asInt() : std::nullopt;
}

bool flagParam(const Request& request, std::string_view key) {
  const JSON* value = param(request, key);
  return value && value->asBool() == true;
}

std::optional<Point> pointParam(const Request& request) {
  JSON xy = JSON::object();
  for (std::string_view key : {"x", "y"}) {
    if (const JSON* value = param(request, key)) xy.set(std::string(key), *value);
  }
  return pointFrom(&xy);
}

CaptureLimits captureLimits(const Request& request) {
  auto limit = [&request](std::string_view key) -> std::optional<int64_t> {
    const JSON* value = param(request, key);
    if (!value) return std::nullopt;
    std::optional<int64_t> number = value->asInt();
    if (!number || *number < 1) throw HelperError::badRequest(std::string(key) + " must be a positive integer", request.id);
    return number;
  };
  return CaptureLimits{limit("maxEdge"), limit("maxPixels"), limit("maxBytes")};
}

AllowedSet stringSetParam(const Request& request, std::string_view key) {
  AllowedSet strings;
  const JSON* value = param(request, key);
  const JSON::Array* items = value ? value->asArray() : nullptr;
  if (!items) return strings;
  for (const JSON& item : *items) {
    if (const std::string* text = item.asString()) strings.insert(*text);
  }
  return strings;
}

}  // namespace quorl
