#pragma once

// The server's keyboard mapping at one moment: the core keysym table (cheap to read, used to see
// that the mapping changed) and the full XKB keymap read through xkbcommon.

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorl {

// The core protocol's view of the keyboard mapping: keysyms per keycode. Every change of the
// mapping, by XKB or by the core request, shows in it.
struct CoreKeyMapping {
  xcb_keycode_t minKeycode = 0;
  uint8_t keysymsPerKeycode = 0;
  std::vector<xcb_keysym_t> keysyms;

  // Reads the mapping of every keycode; absent when the server does not answer.
  static std::optional<CoreKeyMapping> read(xcb_connection_t* connection);
  // The keysyms of one keycode (empty outside the table).
  std::vector<xcb_keysym_t> keysymsOf(xcb_keycode_t keycode) const;
  friend bool operator==(const CoreKeyMapping&, const CoreKeyMapping&) = default;
};

// A modifier key and the modifiers it sets while down.
struct ChordModifier {
  xkb_keycode_t key = XKB_KEYCODE_INVALID;
  xkb_mod_mask_t mask = 0;
};

// A key to press with the modifier keys held around it, pressed in order.
struct KeyChord {
  xkb_keycode_t key = XKB_KEYCODE_INVALID;
  std::vector<ChordModifier> modifiers;
};

struct XkbKeymapDeleter {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};

// What the keyboard's state adds to the keymap when typing: the locked modifiers (Caps Lock,
// Num Lock) and the layout group in effect.
struct XkbLockState {
  xkb_mod_mask_t lockedMods = 0;
  xkb_layout_index_t group = 0;
  friend bool operator==(const XkbLockState&, const XkbLockState&) = default;
};

class XkbKeymap {
 public:
  // Reads the keymap of an XKB keyboard device; absent when it cannot be read.
  static std::optional<XkbKeymap> read(xcb_connection_t* connection, int32_t deviceId);

  // The device's state now, read against this keymap; absent when it cannot be read.
  std::optional<XkbLockState> readState(xcb_connection_t* connection, int32_t deviceId) const;

  // The key of an XKB key name or alias ("AC01"); absent when the keymap has none.
  std::optional<xkb_keycode_t> keyNamed(std::string_view name) const;
  // The lowest key whose first level is `keysym` (a modifier key such as Shift_L); absent when none.
  std::optional<xkb_keycode_t> keyWithKeysym(xkb_keysym_t keysym) const;
  // The text a key types with no modifier in `group`; absent when it types nothing (a dead key,
  // a function key).
  std::optional<std::string> character(xkb_keycode_t key, xkb_layout_index_t group) const;
  // Every character the keymap can type in `group` with the lock modifiers `locked` on, each with
  // the chord that types it: no modifier if possible, else Shift, the third level's key, or both.
  // The lowest key wins; keypad keys are left out (applications may read them as keypad keys).
  std::unordered_map<char32_t, KeyChord> typableCharacters(const XkbLockState& state) const;
  // The keys in the server's range that have no symbols at all.
  std::vector<xkb_keycode_t> keysWithoutSymbols() const;

 private:
  explicit XkbKeymap(xkb_keymap* keymap) : keymap_(keymap) {}
  std::unique_ptr<xkb_keymap, XkbKeymapDeleter> keymap_;
};

}  // namespace quorl
