#pragma once

// The keyboard half of the X11 input: key presses at physical key positions with the modifier
// keys the flags ask for, text typed whatever the layout, and what each key position types on
// the current layout. Keys are pressed through XTest; the layout is read through xkbcommon.

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/x11/xkb_focus_ping.h"
#include "platform/x11/xkb_keymap.h"
#include "platform/x11/xkb_spare_keys.h"

namespace quorl {

class XkbKeyboard {
 public:
  // Null when the server lacks the XKB or XTest extension.
  static std::unique_ptr<XkbKeyboard> open(xcb_connection_t* connection, const std::string& displayName);
  ~XkbKeyboard();
  XkbKeyboard(const XkbKeyboard&) = delete;
  XkbKeyboard& operator=(const XkbKeyboard&) = delete;

  // Presses (down) or releases (up) the key at the position of an Apple virtual key code. On the
  // way down the modifier keys of `flags` go down first; on the way up they are released after
  // the key. False when the key or a modifier key has no keycode (nothing is pressed then).
  bool press(bool down, uint16_t keyCode, uint64_t flags);
  // Types `text` exactly, each character with the key and shift level that types it on the
  // current layout, or bound for the moment to a spare key. False when some character cannot
  // be typed (nothing is typed then).
  bool type(std::string_view text);
  // What the key position types with no modifier on the current layout.
  std::optional<std::string> keyCharacter(uint16_t keyCode);

 private:
  XkbKeyboard(xcb_connection_t* connection, int32_t deviceId, std::unique_ptr<FocusPing> ping);

  // Reads the layout again when the server's mapping changed, and the lock modifiers and
  // group; false when the server does not answer. Called with lock_ held.
  bool refresh();
  const std::unordered_map<char32_t, KeyChord>& typable();
  void fakeKey(xkb_keycode_t key, bool down);
  // Waits until the focused application has read the events sent so far, at most `timeout`;
  // false when it did not say so (no application to ask, or no answer in time).
  bool awaitReader(std::chrono::milliseconds timeout);
  // Gives the spare keys back once no text has been typed for a while.
  void restoreWhenIdle();

  xcb_connection_t* connection_;
  int32_t deviceId_;
  std::mutex lock_;
  std::optional<CoreKeyMapping> coreMapping_;
  std::optional<XkbKeymap> keymap_;
  std::chrono::steady_clock::time_point refreshedAt_;
  XkbLockState lockState_;
  // The typable characters of keymap_ in lockState_, worked out on first use.
  std::optional<std::unordered_map<char32_t, KeyChord>> typable_;
  std::vector<xkb_keycode_t> heldModifiers_;
  SpareKeys spareKeys_;
  std::mutex pingLock_;
  std::unique_ptr<FocusPing> ping_;
  std::condition_variable restoreSignal_;
  std::optional<std::chrono::steady_clock::time_point> restoreAt_;
  bool stopping_ = false;
  std::thread restorer_;
};

}  // namespace quorl
