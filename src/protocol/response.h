#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "protocol/helper_error.h"
#include "protocol/json.h"

namespace quorl {

// One response line.
struct Response {
  struct Ok {
    JSON result;
    friend bool operator==(const Ok&, const Ok&) = default;
  };
  struct Error {
    HelperError error;
    // The refusal record; only guard refusals carry one.
    std::optional<JSON> refusal;
    friend bool operator==(const Error&, const Error&) = default;
  };
  using Outcome = std::variant<Ok, Error>;

  // The request's id, or 0 when the line could not be read far enough to know it.
  int64_t id = 0;
  Outcome outcome;
  std::optional<JSON> facts;

  // {"error":{"code","message","refusal"?}|"result", "facts"?, "id", "ok"}.
  JSON json() const;
  // The compact text of json(), without a line terminator. When it cannot be written (a
  // non-finite number somewhere inside), the line is {"id":<id>,"ok":false} instead.
  std::string line() const;

  friend bool operator==(const Response&, const Response&) = default;
};

}  // namespace quorl
