#pragma once

// Reading the parameters of a request: the members of the flat request object next to "id" and
// "cmd". Parameter errors are bad_request errors that name the parameter and carry the request id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/capture.h"
#include "guard/guard.h"
#include "protocol/json.h"
#include "protocol/request.h"
#include "screen/geometry.h"

namespace quorl {

// The parameter `key` when it is a non-empty string; throws bad_request key + " is required".
std::string requiredString(const Request& request, std::string_view key);
// The string elements of "allowedBundleIds". Throws bad_request "allowedBundleIds is required"
// when it is missing or not an array, and Refused (no_app) "no app is allowed" when it holds no
// string.
AllowedSet allowed(const Request& request);

// The parameter `key`; null when missing.
const JSON* param(const Request& request, std::string_view key);
// The parameter `key` when it is an integer.
std::optional<int64_t> intParam(const Request& request, std::string_view key);
// Whether the parameter `key` is exactly true.
bool flagParam(const Request& request, std::string_view key);
// The point of the parameters "x" and "y", both finite numbers.
std::optional<Point> pointParam(const Request& request);
// The optional limits "maxEdge", "maxPixels" and "maxBytes" of "capture"; each must be a positive
// integer when present, else bad_request names it.
CaptureLimits captureLimits(const Request& request);
// The string elements of an array parameter; empty when missing or not an array.
AllowedSet stringSetParam(const Request& request, std::string_view key);

}  // namespace quorl
