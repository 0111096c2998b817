#pragma once

#include <exception>
#include <string>
#include <utility>

#include "protocol/json.h"

namespace quorl {

// A guard refusal: the line loop answers it with code "refused", this message and the record.
class Refused : public std::exception {
 public:
  Refused(JSON refusal, std::string message)
      : refusal(std::move(refusal)), message(std::move(message)) {}

  const char* what() const noexcept override { return message.c_str(); }

  JSON refusal;
  std::string message;
};

}  // namespace quorl
