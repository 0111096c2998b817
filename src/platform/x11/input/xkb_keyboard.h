#pragma once

// The keyboard half of the X11 input: key presses at physical key positions with the modifier
// keys the flags ask for, text typed whatever the layout, and what each key position types on
// the current layout. Keys are pressed through XTest; the layout is read through xkbcommon.

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/input/held_input.h"
#include "platform/x11/input/passive_grabs.h"
#include "platform/x11/input/xkb_focus_ping.h"
#include "platform/x11/input/xkb_keymap.h"
#include "platform/x11/input/xkb_spare_keys.h"

namespace quorl {

// Runs with the X server held, just before keys go out: answers why they must not (the keys
// are held back then), or nothing to let them go. It is given every key about to go down, the
// modifier keys included, each with the modifiers in effect as it goes down.
using KeyGate = std::function<std::optional<Delivery>(std::span<const KeyDown> keys)>;

class XkbKeyboard {
 public:
  // Null when the server lacks the XKB or XTest extension.
  // Keys that stay down across a return (a key press's key and modifiers) are held through `held`.
  static std::unique_ptr<XkbKeyboard> open(xcb_connection_t* connection, const std::string& displayName,
                                           HeldInput& held);
  ~XkbKeyboard();
  XkbKeyboard(const XkbKeyboard&) = delete;
  XkbKeyboard& operator=(const XkbKeyboard&) = delete;

  // Presses (down) or releases (up) the key at the position of an Apple virtual key code. On the
  // way down the modifier keys of `flags` go down first, once `gate` lets them; on the way up
  // they are released after the key. Not created when the key or a modifier key has no keycode
  // (nothing is pressed then).
  Delivery press(bool down, uint16_t keyCode, uint64_t flags, const KeyGate& gate);
  // Types `text` exactly, each character with the key and shift level that types it on the
  // current layout, or bound for the moment to a spare key, once `gate` lets the keys go. Not
  // created when some character cannot be typed (nothing is typed then).
  Delivery type(std::string_view text, const KeyGate& gate);
  // Lets go of the modifier keys still held and gives back the spare keys; presses and types
  // nothing afterwards. For the end of the process.
  void releaseAll();
  // Waits until the focused application has read the events sent so far, at most `timeout`;
  // false when it did not say so (no application to ask, or no answer in time).
  bool awaitReader(std::chrono::milliseconds timeout);
  // What the key position types with no modifier on the current layout.
  std::optional<std::string> keyCharacter(uint16_t keyCode);

 private:
  XkbKeyboard(xcb_connection_t* connection, int32_t deviceId, HeldInput& held, std::unique_ptr<FocusPing> ping);

  // Reads the layout again when the server's mapping changed, and the lock modifiers and
  // group; false when the server does not answer. Called with lock_ held.
  bool refresh();
  const std::unordered_map<char32_t, KeyChord>& typable();
  // Keys of typed text, pressed and released in one burst: never held across a return.
  void fakeKey(xkb_keycode_t key, bool down);
  // Lets go of the key and modifier keys of a press; called with lock_ held.
  void letGoOfHeldKeys();
  // The core modifier mask of the locked modifiers with `held`, an XKB modifier mask.
  uint16_t coreModifiers(xkb_mod_mask_t held) const;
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
  HeldInput& held_;
  std::vector<xkb_keycode_t> heldModifiers_;
  std::optional<xkb_keycode_t> heldKey_;
  SpareKeys spareKeys_;
  std::mutex pingLock_;
  std::unique_ptr<FocusPing> ping_;
  std::condition_variable restoreSignal_;
  std::optional<std::chrono::steady_clock::time_point> restoreAt_;
  // Set while type() waits between binding keys and typing them: the restorer leaves them bound.
  bool keepBound_ = false;
  bool stopping_ = false;
  // Set by releaseAll: nothing is pressed any more.
  bool released_ = false;
  std::thread restorer_;
};

}  // namespace quorl
