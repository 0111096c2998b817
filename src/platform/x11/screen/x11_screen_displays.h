#pragma once

// The displays of the X screen: the RandR monitors.

#include <vector>

#include "platform/platform.h"
#include "platform/x11/base/x_connection.h"

namespace quorl {

// The active monitors: the primary one first, else the one at the root's origin (where the main
// display's top left is on other systems), then in the server's order. A monitor's id is its
// name's atom ("DP-1", "screen"), which the server keeps for its lifetime, so the id stays while
// the layout changes around it. Frames are in root-window coordinates. The scale is 1: X11 has one
// coordinate space, in device pixels, shared by windows, the pointer and accessibility extents;
// Xft.dpi and toolkit scaling make applications draw larger but move no coordinate, so points and
// pixels are the same here. A server without RandR 1.5 monitors answers the whole screen as one
// display with id 1.
std::vector<RawDisplay> readDisplays(XConnection& connection);

}  // namespace quorl
