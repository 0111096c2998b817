#pragma once

// The record of a top-level window that the backend lists and the accessibility reader matches
// elements against.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/coordinates.h"

namespace quorl {

struct XWindow {
  // The client window (the application's own, not the window manager's frame).
  uint32_t id = 0;
  std::optional<int32_t> pid;
  // The client area in root-window coordinates.
  Rect bounds;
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

}  // namespace quorl
