#pragma once

// Thin, stateless queries of the window server, the workspace and the session, turned into the
// core's records. Nothing here fails: an unreadable answer is empty, absent or false. Each query
// takes only the port groups it reads, so a caller with a `Platform` passes its members.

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
std::vector<WindowInfo> windows(WindowServer& server, RunningApplications& applications);
// The application of a process with a bundle id; the name falls back to the bundle id.
std::optional<AppRef> appRef(RunningApplications& applications, int32_t pid);
// The frontmost application, read on the main thread.
std::optional<RunningApp> frontApp(RunningApplications& applications, MainThread& mainThread);
// The processes of the running applications whose bundle id is in `allowed`, read on the main
// thread: the windows input may reach.
Receivers receivers(const AllowedSet& allowed, RunningApplications& applications, MainThread& mainThread);
// The session says the screen is locked, or the main display sleeps.
bool screenLocked(WindowServer& server);
// The active displays in the platform's order, with the scale of their current mode (1 when
// unreadable).
std::vector<DisplayInfo> displays(WindowServer& server);
// {"major", "minor", "patch"}.
JSON osVersion(Host& host);

}  // namespace quorl::Sys
