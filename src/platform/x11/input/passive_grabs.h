#pragma once

// Other clients' passive grabs that a key or button press would meet on its way down the window
// tree (a hotkey tool's key, a gesture program's button). X has no request that lists passive
// grabs, so each is found by trying the same grab for this process, with the server held, and
// letting it go at once: the core request fails with BadAccess, and XInput 2 answers with the
// modifiers it could not grab, exactly where another client's grab already takes that press.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/x11/base/x_connection.h"

namespace quorl {

// A key going down with the core modifiers in effect (those held and the locked ones), as a
// passive grab names it.
struct KeyDown {
  xcb_keycode_t key = 0;
  uint16_t modifiers = 0;
  friend bool operator==(const KeyDown&, const KeyDown&) = default;
};

// Whether another client's core or XInput 2 passive grab on one of `path` (the windows a key
// event passes, root first) takes one of `keys`. Call with the server held.
bool keyGrabbedElsewhere(XConnection& connection, const std::vector<xcb_window_t>& path, std::span<const KeyDown> keys);

// Whether another client's XInput 2 passive grab on one of `path` takes a press of `button`,
// whatever the modifiers (this process's own press grabs take it with any modifier and cannot
// share a window with such a grab). Core grabs are passed, not refused: see direct_press.h.
// Call with the server held.
bool buttonGrabbedElsewhere(XConnection& connection, const std::vector<xcb_window_t>& path, uint8_t button);

// The process of the one other client that holds passive grabs, as the server's resources tell
// (X-Resource); absent when none or several do, or the server cannot say.
std::optional<int32_t> passiveGrabHolder(XConnection& connection);

}  // namespace quorl
