#pragma once

// The applications service: lists running applications, describes one (running or installed),
// opens and activates applications. Icons are rendered once per bundle id and cached for the life
// of the process.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "protocol/json.h"

namespace quorl {

class Apps {
 public:
  explicit Apps(Platform& platform);

  // {"apps": [...]}: runs listNow on the main thread.
  JSON list();
  JSON listNow();
  // The description of the application a query names (bundle id, name, or file name); absent
  // when none is found.
  std::optional<JSON> info(std::string_view query);
  // {"running", "front"} after launching the application if needed. Throws HelperError
  // ("no app <id> is installed", "timed out") or the launch's error.
  JSON open(const std::string& bundleId);
  // {"running", "front"}: unhides, brings to the front, then polls for the front application.
  JSON activate(const std::string& bundleId, bool launched);

 private:
  Platform& platform_;
  std::map<std::string, std::string, std::less<>> icons_;
};

}  // namespace quorl
