#include "platform/x11/input/held_input.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <string_view>

#include "platform/x11/base/x_connection.h"

namespace quorl {

namespace {

constexpr std::string_view markPrefix = "_QUORL_HELD_";

}  // namespace

HeldInput::HeldInput(xcb_connection_t* connection) : connection_(connection), mark_(connection, markPrefix) {
  const std::vector<std::vector<uint32_t>> leftovers = takeLeftoverMarks(connection_, markPrefix);
  if (leftovers.empty()) return;
  // Only what is still down is let go: a release of a key that is up would reach an application
  // as a release it never saw pressed.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  XcbReply<xcb_query_keymap_reply_t> keys(xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr));
  XcbReply<xcb_query_pointer_reply_t> pointer(
      xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root), nullptr));
  for (const std::vector<uint32_t>& held : leftovers) {
    for (const uint32_t item : held) {
      const bool down = item >= buttonBase
                            ? pointer && item - buttonBase >= 1 && item - buttonBase <= 5 &&
                                  (pointer->mask & (XCB_BUTTON_MASK_1 << (item - buttonBase - 1))) != 0
                            : keys && item < 256 && (keys->keys[item / 8] >> (item % 8) & 1) != 0;
      if (down) fake(item, false);
    }
  }
  xcb_flush(connection_);
}

void HeldInput::fake(uint32_t item, bool down) {
  const bool isButton = item >= buttonBase;
  const uint8_t type = isButton ? (down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE) : (down ? XCB_KEY_PRESS : XCB_KEY_RELEASE);
  xcb_test_fake_input(connection_, type, static_cast<uint8_t>(isButton ? item - buttonBase : item), XCB_CURRENT_TIME,
                      XCB_NONE, 0, 0, 0);
}

void HeldInput::hold(uint32_t item, bool down) {
  std::erase(held_, item);
  if (down) held_.push_back(item);
  // Marked before a press goes out and unmarked after a release: a process killed in between
  // leaves a mark of something that is up, which the next one checks, never a held key unmarked.
  if (down) mark_.set(held_);
  fake(item, down);
  if (!down) mark_.set(held_);
}

void HeldInput::key(xcb_keycode_t key, bool down) {
  std::lock_guard guard(lock_);
  const uint32_t item = key;
  hold(item, down);
}

void HeldInput::button(uint8_t button, bool down) {
  std::lock_guard guard(lock_);
  const uint32_t item = buttonBase + button;
  hold(item, down);
}

bool HeldInput::buttonDown(uint8_t button) {
  std::lock_guard guard(lock_);
  return std::find(held_.begin(), held_.end(), buttonBase + button) != held_.end();
}

void HeldInput::releaseAll() {
  std::lock_guard guard(lock_);
  for (const uint32_t item : held_) fake(item, false);
  held_.clear();
  mark_.set(held_);
}

}  // namespace quorl
