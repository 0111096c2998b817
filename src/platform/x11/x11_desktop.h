#pragma once

// The real Linux desktop as one backend: the X connection and one object per group of the port,
// wired to each other where one group needs another's answers.

#include <memory>

#include "platform/linux/accessibility/atspi_accessibility.h"
#include "platform/main_loop.h"
#include "platform/platform.h"
#include "platform/steady_clock.h"
#include "platform/x11/base/x_connection.h"
#include "platform/x11/input/x11_input.h"
#include "platform/x11/screen/x11_capture.h"
#include "platform/x11/screen/x11_window_server.h"
#include "platform/x11/workspace/x11_workspace.h"

namespace quorl {

class X11Desktop {
 public:
  // Connects to the display of $DISPLAY. Without one every group still answers, as absent,
  // empty or not allowed, and a message on standard error says why.
  X11Desktop();

  Platform platform() { return Platform{accessibility_, input_, windowServer_, capture_, workspace_, clock_, mainLoop_}; }
  MainLoop& mainLoop() { return mainLoop_; }

 private:
  std::unique_ptr<XConnection> connection_;
  AtspiAccessibility accessibility_;
  X11Input input_;
  X11WindowServer windowServer_;
  X11Workspace workspace_;
  X11Capture capture_;
  SteadyClock clock_;
  MainLoop mainLoop_;
};

}  // namespace quorl
