#pragma once

// The compositor as sway's IPC shows it: its windows front to back, its outputs, which window has
// the focus, and focusing one. One request connection, made again when sway dropped it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/wayland/compositor/sway_ipc.h"
#include "platform/wayland/compositor/sway_tree.h"

namespace quorl {

class SwayCompositor {
 public:
  // Connects to the sway of $SWAYSOCK; null when there is none.
  static std::unique_ptr<SwayCompositor> open();

  // The windows that show now, front to back; empty when sway does not answer.
  std::vector<SwayWindow> windows();
  // The active outputs; empty when sway does not answer.
  std::vector<RawDisplay> displays();
  // The window with the keyboard focus; absent when none has it or sway does not answer.
  std::optional<SwayWindow> focusedWindow();
  // The node the first seat gives the keyboard focus: a window, or a workspace when none has it;
  // 0 when the seat focuses no node (a locker or another layer surface has the keyboard). Absent
  // when sway does not answer.
  std::optional<int64_t> seatFocus();
  // Raises and focuses a window; answers whether sway took the command.
  bool focus(int64_t conId);

 private:
  SwayCompositor(std::string socketPath, std::unique_ptr<SwayIpc> ipc);
  // The request connection, connected again when it broke; null when sway cannot be reached.
  SwayIpc* connection();
  std::optional<JSON> request(SwayMessage type);

  std::string socketPath_;
  std::unique_ptr<SwayIpc> ipc_;
};

// The focus changes sway reports, gathered as they arrive on a connection of their own.
class SwayFocusWatch {
 public:
  // Subscribes to sway's window events; null when sway cannot be reached.
  static std::unique_ptr<SwayFocusWatch> open();

  // The windows that took the focus, in order, as told by the events that arrived since the last
  // call, waiting at most `timeoutSeconds` for the first; empty when no focus moved.
  std::vector<int64_t> focusMoves(double timeoutSeconds);

 private:
  explicit SwayFocusWatch(std::unique_ptr<SwayIpc> ipc) : ipc_(std::move(ipc)) {}
  std::unique_ptr<SwayIpc> ipc_;
};

}  // namespace quorl
