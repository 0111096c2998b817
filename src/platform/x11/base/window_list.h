#pragma once

// The top-level windows of the X display with everything the backend asks of them, read in one
// batch of requests in flight.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/coordinates.h"
#include "platform/linux/base/window_record.h"
#include "platform/x11/base/x_connection.h"

namespace quorl {

// All top-level windows, front to back as they really stack: the window manager's managed
// windows and the override-redirect ones (menus, pop-ups) among them, each where its frame sits
// among the root's children. Empty when the display cannot be read.
std::vector<XWindow> listWindows(XConnection& connection);

// All top-level windows as listWindows has them, as the layer every Linux backend shares knows
// windows.
std::vector<WindowRecord> windowRecords(XConnection& connection);

// The process of the topmost on-screen window at a point; absent when no window there says.
std::optional<int32_t> windowOwnerAt(XConnection& connection, Point point);

// The window the window manager calls active, else the one with the input focus; absent when
// neither names a top-level window.
std::optional<uint32_t> activeWindow(XConnection& connection);

// The process of the active window; absent when there is none or it does not say.
std::optional<int32_t> activeProcess(XConnection& connection);

}  // namespace quorl
