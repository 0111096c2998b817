#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/json.h"

namespace quorl {

// The version of the line protocol; "hello" reports it.
inline constexpr int helperProtocolVersion = 1;

// One request line: a flat JSON object with "id", "cmd" and the command's parameters.
struct Request {
  int64_t id = 0;
  std::string cmd;
  // Every member of the request object except "id" and "cmd".
  JSON::Object params;

  // Reads one trimmed, non-empty line. Throws HelperError (bad_request) with one of the messages
  // "not a JSON object", "id must be a positive integer" (both without id) or "cmd is required"
  // (with the id).
  static Request parse(std::string_view line);

  friend bool operator==(const Request&, const Request&) = default;
};

}  // namespace quorl
