#pragma once

// Characters that the keyboard layout cannot type, bound for the moment to keys that have no
// symbols (the server has keycodes that no key of the keyboard sends), two to a key: unshifted
// and shifted. Every key it binds it gives back its empty mapping.
//
// The keys are set through XKB, all of them in one request: every change of the mapping makes
// the window manager and every application reload their keymaps (openbox takes about 100 ms
// each, measured under Xvfb), and the spare keys are scattered, which the core request (one
// range of keys) would turn into a change per key.
//
// The keys bound are marked on the root window (the process mark _QUORL_SPARE_KEYS_<pid>, the
// keycodes), so that what a process killed before it could give back is given back by the next
// one to start.

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "platform/x11/input/process_marks.h"
#include "platform/x11/input/xkb_keymap.h"

namespace quorl {

class SpareKeys {
 public:
  // Gives back the keys that processes no longer running left marked.
  SpareKeys(xcb_connection_t* connection, int32_t deviceId);
  ~SpareKeys() { restore(); }
  SpareKeys(const SpareKeys&) = delete;
  SpareKeys& operator=(const SpareKeys&) = delete;

  // Binds the characters that are not bound yet, taking keys from `freeKeys` (keys without
  // symbols) and then the bound keys least recently used and not needed by `characters`.
  // Answers false when there are not enough keys (nothing is changed then).
  bool bind(const std::vector<char32_t>& characters, const std::vector<xkb_keycode_t>& freeKeys);
  // Whether binding these characters would take keys that are bound already.
  bool needsBoundKeys(const std::vector<char32_t>& characters, const std::vector<xkb_keycode_t>& freeKeys) const;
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
  // The keysyms of these characters that no key is bound to yet; NoSymbol for one that has no keysym.
  std::vector<xcb_keysym_t> unbound(const std::vector<char32_t>& characters) const;
  // Gives these keys their keysyms on two levels (none for NoSymbol), all in one request; false
  // when the server refused it.
  bool send(const std::vector<BoundKey>& keys);
  // Marks the keys bound now on the root window; no mark when none is.
  void mark();
  void reclaimLeftovers();

  xcb_connection_t* connection_;
  int32_t deviceId_;
  std::vector<BoundKey> bound_;
  uint64_t uses_ = 0;
  ProcessMark mark_;
};

}  // namespace quorl
