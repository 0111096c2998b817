#pragma once

// Windows of other applications inside an application's window: an XEmbed plug, a terminal
// started with `xterm -into`. Their pixels are in the window's pixmap like the window's own, so
// a screenshot of the window must black them out.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/coordinates.h"
#include "platform/x11/base/x_connection.h"

namespace quorl {

// The areas, in root coordinates, of the shown windows inside `window` (its whole subtree) that
// another client made, unless that client's process is the window's own process `pid` or one it
// started (a browser's GPU process draws into a child window of the browser's). A window made by
// a client whose process the server cannot name counts as another application's.
std::vector<Rect> foreignEmbeddedAreas(XConnection& connection, xcb_window_t window, std::optional<int32_t> pid);

}  // namespace quorl
