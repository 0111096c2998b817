#pragma once

// The keys and buttons this process holds down through XTest across a return to its caller (a
// key between its press and release, a button between press and drop), marked on the root window
// (the process mark _QUORL_HELD_<pid>: keycodes, and buttons as buttonBase + button). A key left
// down repeats, by the server's auto-repeat, into whatever has the focus until it is released:
// the process lets go of all of it on every way out it can see, and the next process to start
// lets go of what a killed one left held.

#include <xcb/xcb.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/x11/input/process_marks.h"

namespace quorl {

class HeldInput {
 public:
  // Lets go of what processes no longer running left held, where it is still down.
  explicit HeldInput(xcb_connection_t* connection);
  HeldInput(const HeldInput&) = delete;
  HeldInput& operator=(const HeldInput&) = delete;

  // Fakes a press or release and keeps the mark up to date (sent, not waited for).
  void key(xcb_keycode_t key, bool down);
  void button(uint8_t button, bool down);
  bool buttonDown(uint8_t button);
  // Lets go of everything held (sent, not waited for).
  void releaseAll();

 private:
  static constexpr uint32_t buttonBase = 0x100;

  void fake(uint32_t item, bool down);
  // Fakes the press or release of `item` and marks it; called with lock_ held.
  void hold(uint32_t item, bool down);

  xcb_connection_t* connection_;
  std::mutex lock_;
  std::vector<uint32_t> held_;
  ProcessMark mark_;
};

}  // namespace quorl
