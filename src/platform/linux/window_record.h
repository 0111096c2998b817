#pragma once

// A top-level window as a Linux backend describes it to the layer every backend shares (the
// accessibility reader places window-relative extents by it): X11 from its window list, Wayland
// from its compositor.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/coordinates.h"

namespace quorl {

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
