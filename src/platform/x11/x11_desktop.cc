#include "platform/x11/x11_desktop.h"

#include <cstdio>

#include "platform/x11/base/window_list.h"

namespace quorl {

namespace {

std::unique_ptr<XConnection> connectOrSay() {
  std::unique_ptr<XConnection> connection = XConnection::open();
  if (!connection) {
    std::fputs("quorl-computer: no X display is reachable (is $DISPLAY set?); windows, displays, input and "
               "capture are unavailable\n", stderr);
  }
  return connection;
}

}  // namespace

X11Desktop::X11Desktop()
    : connection_(connectOrSay()),
      accessibility_(
          [this](Point point) { return connection_ ? windowOwnerAt(*connection_, point) : std::nullopt; },
          [this](int32_t pid) { return workspace_.activate(pid); },
          [this] { return connection_ ? activeProcess(*connection_) : std::nullopt; },
          [this] { return connection_ ? windowRecords(*connection_) : std::vector<WindowRecord>{}; }),
      input_(connection_.get()),
      windowServer_(connection_.get()),
      workspace_(connection_.get(), [this] { return accessibility_.applications(); }),
      capture_(connection_.get(), [this](const XWindow& window) { return workspace_.bundleIdOf(window); }) {
  if (connection_) connection_->watchForLoss();
}

}  // namespace quorl
