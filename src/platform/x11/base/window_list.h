#pragma once

// The top-level windows of the X display with everything the backend asks of them, read in one
// batch of requests in flight.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/coordinates.h"
#include "platform/linux/window_record.h"
#include "platform/x11/base/x_connection.h"

namespace quorl {

struct XWindow {
  // The client window (the application's own, not the window manager's frame).
  uint32_t id = 0;
  // The owner, by the rule of window_owner.h.
  std::optional<int32_t> pid;
  // The client area in root-window coordinates.
  Rect bounds;
  // The window as drawn within it: the client area less the shadow a window that draws its own
  // title bar draws around itself.
  Rect frame;
  std::string title;
  // The two parts of WM_CLASS.
  std::string wmInstance;
  std::string wmClass;
  // _GTK_APPLICATION_ID, when the application sets one.
  std::optional<std::string> applicationId;
  // 0 for ordinary windows; higher for what sits above them (see window_list.cc).
  int64_t layer = 0;
  std::optional<double> opacity;
  // Mapped and not minimized.
  bool onScreen = false;
  bool minimized = false;
  // An ordinary application window (normal or dialog type, managed by the window manager), as
  // opposed to docks, pop-ups and menus.
  bool normal = false;
  friend bool operator==(const XWindow&, const XWindow&) = default;
};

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
