#pragma once

// Making a top-level window the active one through the window manager.

#include <xcb/xcb.h>

#include <vector>

#include "platform/x11/base/x_connection.h"

namespace quorl {

// Asks the window manager to make the client window active, as a pager would, and raises it.
// Does not wait for it.
void requestActivation(XConnection& connection, xcb_window_t window);

// The client window among `windows` (the windows at a point, from a child of the root down): the
// one the window manager manages, which carries WM_STATE; XCB_NONE when none does.
xcb_window_t clientWindowAmong(XConnection& connection, const std::vector<xcb_window_t>& windows);

}  // namespace quorl
