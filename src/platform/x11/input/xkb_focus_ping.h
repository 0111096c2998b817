#pragma once

// Waits until the application with the keyboard focus has read every event sent to it before:
// a _NET_WM_PING (the window manager's "are you alive" message) is answered from the
// application's event loop, after the key events queued ahead of it.
//
// The keys of bound characters must not be bound anew or cleared before then: GTK 3 (3.24, seen
// with a busy entry under Xvfb) translates a key with the keymap it fetches when it reads the
// event, not the one of the moment the key was pressed, and it can read seconds behind.
//
// The answer goes to the root window's substructure listeners, so this uses a connection of its
// own that listens there only while it waits: no other part of the process sees these events.

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace quorl {

class FocusPing {
 public:
  // Connects to `display`; null when it cannot.
  static std::unique_ptr<FocusPing> open(const std::string& display);
  ~FocusPing();
  FocusPing(const FocusPing&) = delete;
  FocusPing& operator=(const FocusPing&) = delete;

  // Pings the focused application and waits for its answer; false when there is no focused
  // window, it does not take pings, or it has not answered within `timeout`.
  bool pingFocus(std::chrono::milliseconds timeout);
  // Ends every wait, the current one and those to come, by `latest` at the latest: for the end
  // of the process, which does not wait long for an application slow to read. Safe from any thread.
  void endWaitsBy(std::chrono::steady_clock::time_point latest) { latest_ = latest.time_since_epoch().count(); }

 private:
  FocusPing(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t protocols, xcb_atom_t ping);
  // The focused top-level window if it takes pings, else XCB_NONE.
  xcb_window_t pingableFocus();
  bool awaitAnswer(xcb_window_t window, uint32_t tag, std::chrono::steady_clock::time_point deadline);
  void listen(bool on);

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_atom_t protocols_;
  xcb_atom_t ping_;
  uint32_t pings_ = 0;
  std::atomic<std::chrono::steady_clock::rep> latest_ = std::chrono::steady_clock::time_point::max().time_since_epoch().count();
};

}  // namespace quorl
