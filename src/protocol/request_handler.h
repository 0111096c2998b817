#pragma once

#include <optional>

#include "protocol/cancellation.h"
#include "protocol/json.h"
#include "protocol/request.h"

namespace quorl {

// What the line loop drives, one request at a time on its request queue.
class RequestHandler {
 public:
  virtual ~RequestHandler() = default;

  // Runs one request and answers its result. Fails with HelperError, Refused or any other error;
  // calls cancel.check() where stopping early is safe.
  virtual JSON handle(const Request& request, Cancellation& cancel) = 0;
  // The facts snapshot attached to every queued request's response; absent when there is none.
  virtual std::optional<JSON> facts() = 0;
};

}  // namespace quorl
