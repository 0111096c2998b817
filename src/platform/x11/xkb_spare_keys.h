#pragma once

// Characters that the keyboard layout cannot type, bound for the moment to keys that have no
// symbols (the server has keycodes that no key of the keyboard sends), two to a key: unshifted
// and shifted. Every key it binds it gives back its empty mapping.

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "platform/x11/xkb_keymap.h"

namespace quorl {

class SpareKeys {
 public:
  explicit SpareKeys(xcb_connection_t* connection) : connection_(connection) {}
  ~SpareKeys() { restore(); }
  SpareKeys(const SpareKeys&) = delete;
  SpareKeys& operator=(const SpareKeys&) = delete;

  // Binds the characters that are not bound yet, taking keys from `freeKeys` (keys without
  // symbols) and then the bound keys least recently used and not needed by `characters`.
  // Answers false when there are not enough keys (nothing is changed then).
  bool bind(const std::vector<char32_t>& characters, const std::vector<xkb_keycode_t>& freeKeys);
  // Marks the bound keys of these characters as used now.
  void use(const std::vector<char32_t>& characters);
  // Drops the keys whose mapping was replaced by someone else meanwhile (a new layout): they are
  // not ours to give back any more.
  void forgetReplaced(const CoreKeyMapping& mapping);
  // Gives each bound key its empty mapping back.
  void restore();
  bool empty() const { return bound_.empty(); }
  bool isBound(xkb_keycode_t key) const;

 private:
  struct BoundKey {
    xkb_keycode_t key;
    xcb_keysym_t keysyms[2];
    uint64_t lastUse;
  };
  // Sends the mapping of these keys, each run of consecutive keycodes in one request.
  void send(std::vector<BoundKey> keys);

  xcb_connection_t* connection_;
  std::vector<BoundKey> bound_;
  uint64_t uses_ = 0;
};

}  // namespace quorl
