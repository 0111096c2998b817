#pragma once

// Thin, stateless queries of the window server, the workspace and the session, turned into the
// core's records. Nothing here fails: an unreadable answer is empty, absent or false.

#include <cstdint>
#include <optional>
#include <vector>

#include "guard/guard.h"
#include "platform/platform.h"
#include "protocol/json.h"
#include "screen/geometry.h"

namespace quorl::Sys {

// On-screen windows without desktop elements, front to back; windows without an owner pid or
// bounds are left out, and each process's bundle id is looked up once per call.
std::vector<WindowInfo> windows(Platform& platform);
// The application of a process with a bundle id; the name falls back to the bundle id.
std::optional<AppRef> appRef(Platform& platform, int32_t pid);
// The frontmost application, read on the main thread.
std::optional<RunningApp> frontApp(Platform& platform);
// The session shows the lock screen, the screen saver or the login window, or the main display
// sleeps.
bool screenLocked(Platform& platform);
// The active displays with the scale of their current mode (1 when unreadable).
std::vector<DisplayInfo> displays(Platform& platform);
// {"major", "minor", "patch"}.
JSON osVersion(Platform& platform);

}  // namespace quorl::Sys
