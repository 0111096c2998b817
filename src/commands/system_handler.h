#pragma once

// The one request handler: routes each command by name to its operation, behind the accessibility
// gate where a command needs it, and gathers the facts snapshot after every request.

#include <optional>

#include "accessibility/ax_reader.h"
#include "apps/apps.h"
#include "input/poster.h"
#include "platform/platform.h"
#include "protocol/cancellation.h"
#include "protocol/json.h"
#include "protocol/request.h"
#include "protocol/request_handler.h"

namespace quorl {

class SystemHandler : public RequestHandler {
 public:
  explicit SystemHandler(Platform& platform);

  JSON handle(const Request& request, Cancellation& cancel) override;
  // Always answers a snapshot.
  std::optional<JSON> facts() override;

 private:
  Platform& platform_;
  AXReader ax_;
  Poster poster_;
  Apps apps_;
};

}  // namespace quorl
