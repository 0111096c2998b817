#pragma once

// What sway's IPC replies say about the desktop, as plain values: the windows in stacking order
// and the outputs. Pure functions of the replies' JSON.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/coordinates.h"
#include "platform/platform.h"
#include "protocol/json.h"

namespace quorl {

// One application window (a view) that shows on an output now.
struct SwayWindow {
  // The container's id, which commands name it by ("[con_id=N] focus").
  int64_t conId = 0;
  std::optional<int32_t> pid;
  // The Wayland application id; empty when the application set none.
  std::string appId;
  std::string title;
  // The application's own surface on the desktop, without sway's borders and title bar (which
  // are sway's pixels, not the application's, and take no input for it).
  Rect content;
  // What the window takes on the screen: the content with sway's borders and title bar.
  Rect frame;
  bool focused = false;
  friend bool operator==(const SwayWindow&, const SwayWindow&) = default;
};

// The windows of a get_tree reply that show now, front to back: per output, its workspace's
// fullscreen window, then the floating windows from the top down, then the tiled ones. Hidden
// tabs, other workspaces and the scratchpad are left out.
std::vector<SwayWindow> visibleWindows(const JSON& tree);

// The active outputs of a get_outputs reply as displays (id: sway's node id; bounds in the
// desktop's points; the mode's width in points and pixels), the one at the origin first.
std::vector<RawDisplay> outputDisplays(const JSON& outputs);

}  // namespace quorl
