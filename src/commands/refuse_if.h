#pragma once

#include <optional>
#include <string>
#include <utility>

#include "protocol/json.h"
#include "protocol/refused.h"

namespace quorl {

// Turns the answer of a check that can refuse into a thrown Refused with the caller's message.
inline void refuseIf(std::optional<JSON> refusal, std::string message) {
  if (refusal) throw Refused(std::move(*refusal), std::move(message));
}

}  // namespace quorl
