#pragma once

// A button press that reaches the window under the pointer at once, while the server is held.
//
// A window manager that focuses windows on click takes every press on a client window with a
// synchronous passive grab and gives it back (AllowEvents ReplayPointer) once it has focused the
// window. It can only do so after the server is let go, and the X server then sends the press to
// whatever window is at the point at that moment: a pop-up mapped there meanwhile gets it (seen
// with openbox 3.6 under Xvfb: about 2 in 100 clicks through a pop-up that shows every 150 ms).
//
// So the press meets a synchronous XInput 2 grab of this process first, on the root and on each
// window that holds the pointer: XInput 2 grabs of a window come before the core grabs made there earlier,
// and a grab given back with ReplayDevice lets the press go on past every passive grab at or
// above its window. Given back at once, level by level, the press reaches the deepest window
// within the hold, where the check before it found the allowed application. The window manager
// does not see it: it is for a window that has the focus already. Nor do other clients' core
// grabs on the way (a gesture program's button on the root); an XInput 2 grab of another
// client's cannot be passed so, and is checked for before (passive_grabs.h).

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/x11/input/held_input.h"

namespace quorl {

// The master pointer that XTest's pointer events come from, with XInput 2 announced on the
// connection; absent when the server has no XInput 2.
std::optional<uint16_t> directPressDevice(xcb_connection_t* connection);

// Presses `button` where the pointer is (held in `held` until released), passing the passive
// grabs on `path` (the windows the press meets, from the root down to the deepest window under
// the pointer). Call with the server held; the grabs of this process are gone before it returns.
void pressDirectly(xcb_connection_t* connection, HeldInput& held, uint16_t device, uint8_t button,
                   const std::vector<xcb_window_t>& path);

}  // namespace quorl
