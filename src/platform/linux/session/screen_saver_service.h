#pragma once

// The session's screensaver service: org.freedesktop.ScreenSaver on the session bus, as desktop
// environments and their lockers provide it.
//
// Threads: one call at a time.

#include <gio/gio.h>

#include <optional>

#include "platform/linux/base/glib_owners.h"

namespace quorl {

class ScreenSaverService {
 public:
  // GetActive; absent when there is no session bus or the service does not answer.
  std::optional<bool> active();

 private:
  // Null until first needed and while there is none.
  GObjectPtr<GDBusConnection> sessionBus_;
};

}  // namespace quorl
