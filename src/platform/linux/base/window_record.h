#pragma once

// Top-level windows: as the X11 backend lists them (XWindow), and as a Linux backend describes them
// to the layer every backend shares (WindowRecord: X11 from its window list, Wayland from its
// compositor), which places window-relative extents by them.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/coordinates.h"

namespace quorl {

struct XWindow {
  // The client window (the application's own, not the window manager's frame).
  uint32_t id = 0;
  // The owner, by the rule of x11/base/window_owner.h.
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

enum class WindowType {
  // A window of the application's own: normal or dialog, managed by the window manager.
  application,
  // Menus, pop-ups and tooltips, which open over another window.
  popUp,
  // Docks, panels, notifications, the desktop.
  other,
};

struct WindowRecord {
  uint64_t id = 0;
  // The process that owns the window; absent when the platform cannot tell.
  std::optional<int32_t> pid;
  // The application id the window gives (Wayland's app id, GTK's application id on X11), else its
  // class.
  std::string appId;
  std::string title;
  // The window itself on the screen, in screen points: without the window manager's decorations
  // and without the shadow a window that draws its own title bar draws around itself. Toolkits that
  // answer extents relative to the window measure them from its origin.
  Rect frame;
  // 0 for ordinary windows; higher for what stacks above them, lower for the desktop.
  int64_t layer = 0;
  // Mapped and not minimized.
  bool onScreen = false;
  WindowType type = WindowType::application;
  friend bool operator==(const WindowRecord&, const WindowRecord&) = default;
};

}  // namespace quorl
