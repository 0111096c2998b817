#pragma once

// The window server of an X11 desktop: its windows (window_list.h), its displays (RandR monitors),
// the lock state of the session and whether the screen may be read.
//
// Lock state: the session's screensaver service (org.freedesktop.ScreenSaver GetActive on the
// session bus, as desktop environments and their lockers provide it) when it answers. Without it,
// the X screensaver extension: a running screen saver covers the desktop and, under the common
// lockers (xscreensaver, light-locker, xss-lock setups), is what the locked screen shows, so "on"
// reads as locked; "off" says nothing (a locker such as i3lock does not use the saver), so the
// answer is absent then. The main display sleeps when DPMS is enabled and its power level is not
// On.
//
// Threads: any thread, one call at a time per X request stream (XCB serializes the requests).
// Without an X server (null connection) there are no windows or displays, the lock state is
// absent, the display does not sleep, and the screen cannot be read.

#include <optional>
#include <vector>

#include "platform/linux/session/screen_saver_service.h"
#include "platform/platform.h"
#include "platform/x11/base/x_connection.h"

namespace quorl {

class X11WindowServer final : public WindowServer {
 public:
  explicit X11WindowServer(XConnection* connection);

  // On-screen windows (mapped, not minimized, not the desktop), front to back. The owner name is
  // the WM_CLASS class (else instance); the bounds are the client area.
  std::vector<RawWindow> windows() override;
  std::vector<RawDisplay> displays() override;
  std::optional<bool> sessionLocked() override;
  bool mainDisplayAsleep() override;
  // Whether the server lets this client read the root window's pixels. X11 has no permission
  // prompt: asking is the same check.
  bool screenCaptureAllowed() override;
  bool requestScreenCapture() override;

 private:
  XConnection* connection_;
  ScreenSaverService screenSaver_;
};

}  // namespace quorl
