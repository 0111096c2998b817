#pragma once

// The applications service: lists running applications, describes one (running or installed),
// opens and activates applications. Icons are rendered once per bundle id and cached for the life
// of the process.
//
// Threads: called from the request queue, one request at a time. Reads of the running
// applications and of the front application hop to the main thread; `listNow` runs there as a
// whole, while the request queue waits for it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "protocol/json.h"

namespace quorl {

class Apps {
 public:
  explicit Apps(Platform platform);

  // {"apps": [...]}: runs listNow on the main thread.
  JSON list();
  // The first 200 regular applications with a bundle id, in the workspace's order.
  JSON listNow();
  // The description of the application a query names (bundle id, name, or file name; running or
  // installed); absent when none is found.
  std::optional<JSON> info(std::string_view query);
  // {"running", "front"} after launching the application if needed. Throws HelperError
  // ("no app <id> is installed", "timed out") or the launch's error.
  JSON open(const std::string& bundleId);
  // {"running", "front"}: unhides, brings to the front, then polls for the front application.
  JSON activate(const std::string& bundleId, bool launched);

 private:
  // Draws an application's icon into a side × side image; absent when it cannot.
  using IconDrawer = std::function<std::optional<Image>(int64_t side)>;

  JSON describe(const std::string& bundleId, const std::optional<std::string>& name, const IconDrawer& draw,
                bool running);
  std::optional<std::string> icon(const std::string& bundleId, const IconDrawer& draw);
  // The path of an installed application bundle named by bundle id or file name.
  std::optional<std::string> installedPath(std::string_view query);
  // The path of the first installed application bundle whose display name is `name`, ignoring case.
  std::optional<std::string> installedPathByName(std::string_view name);
  // The first running application with this bundle id.
  std::optional<RunningApp> running(const std::string& bundleId);
  std::vector<RunningApp> runningApplications();

  Platform platform_;
  std::map<std::string, std::string, std::less<>> icons_;
};

}  // namespace quorl
