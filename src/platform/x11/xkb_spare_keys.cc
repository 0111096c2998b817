#include "platform/x11/xkb_spare_keys.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <set>

namespace quorl {

bool SpareKeys::isBound(xkb_keycode_t key) const {
  return std::any_of(bound_.begin(), bound_.end(), [&](const BoundKey& bound) { return bound.key == key; });
}

bool SpareKeys::bind(const std::vector<char32_t>& characters, const std::vector<xkb_keycode_t>& freeKeys) {
  const std::set<char32_t> wanted(characters.begin(), characters.end());
  std::set<xcb_keysym_t> wantedKeysyms;
  for (const char32_t character : wanted) wantedKeysyms.insert(xkb_utf32_to_keysym(character));
  const auto holdsWanted = [&](const BoundKey& bound) {
    return wantedKeysyms.contains(bound.keysyms[0]) || wantedKeysyms.contains(bound.keysyms[1]);
  };

  std::vector<xcb_keysym_t> missing;
  for (const char32_t character : wanted) {
    const xcb_keysym_t keysym = xkb_utf32_to_keysym(character);
    if (keysym == XKB_KEY_NoSymbol) return false;
    const bool isBound = std::any_of(bound_.begin(), bound_.end(), [&](const BoundKey& bound) {
      return bound.keysyms[0] == keysym || bound.keysyms[1] == keysym;
    });
    if (!isBound) missing.push_back(keysym);
  }
  if (missing.empty()) return true;

  // Keys to take: free ones first, then bound ones that this text does not need, oldest first.
  std::vector<xkb_keycode_t> keys;
  for (const xkb_keycode_t key : freeKeys) {
    if (!isBound(key)) keys.push_back(key);
  }
  std::vector<BoundKey> reusable;
  for (const BoundKey& bound : bound_) {
    if (!holdsWanted(bound)) reusable.push_back(bound);
  }
  std::sort(reusable.begin(), reusable.end(), [](const BoundKey& a, const BoundKey& b) { return a.lastUse < b.lastUse; });
  for (const BoundKey& bound : reusable) keys.push_back(bound.key);
  const size_t needed = (missing.size() + 1) / 2;
  if (keys.size() < needed) return false;

  std::vector<BoundKey> changed;
  ++uses_;
  for (size_t i = 0; i < needed; ++i) {
    const xcb_keysym_t unshifted = missing[2 * i];
    // An odd one out fills both levels: a key bound on one level only would get the other case
    // of a letter on the other level from the server, and shift might then change what it types.
    const xcb_keysym_t shifted = 2 * i + 1 < missing.size() ? missing[2 * i + 1] : unshifted;
    changed.push_back(BoundKey{keys[i], {unshifted, shifted}, uses_});
  }
  for (const BoundKey& key : changed) {
    std::erase_if(bound_, [&](const BoundKey& bound) { return bound.key == key.key; });
    bound_.push_back(key);
  }
  send(std::move(changed));
  return true;
}

void SpareKeys::use(const std::vector<char32_t>& characters) {
  ++uses_;
  for (const char32_t character : characters) {
    const xcb_keysym_t keysym = xkb_utf32_to_keysym(character);
    for (BoundKey& bound : bound_) {
      if (bound.keysyms[0] == keysym || bound.keysyms[1] == keysym) bound.lastUse = uses_;
    }
  }
}

void SpareKeys::forgetReplaced(const CoreKeyMapping& mapping) {
  std::erase_if(bound_, [&](const BoundKey& bound) {
    const std::vector<xcb_keysym_t> keysyms = mapping.keysymsOf(static_cast<xcb_keycode_t>(bound.key));
    return keysyms.size() < 2 || keysyms[0] != bound.keysyms[0] || keysyms[1] != bound.keysyms[1];
  });
}

void SpareKeys::restore() {
  if (bound_.empty()) return;
  std::vector<BoundKey> cleared = bound_;
  for (BoundKey& key : cleared) key.keysyms[0] = key.keysyms[1] = XKB_KEY_NoSymbol;
  bound_.clear();
  send(std::move(cleared));
}

void SpareKeys::send(std::vector<BoundKey> keys) {
  std::sort(keys.begin(), keys.end(), [](const BoundKey& a, const BoundKey& b) { return a.key < b.key; });
  for (size_t start = 0; start < keys.size();) {
    size_t end = start + 1;
    while (end < keys.size() && keys[end].key == keys[end - 1].key + 1) ++end;
    std::vector<xcb_keysym_t> keysyms;
    for (size_t i = start; i < end; ++i) keysyms.insert(keysyms.end(), {keys[i].keysyms[0], keys[i].keysyms[1]});
    xcb_change_keyboard_mapping(connection_, static_cast<uint8_t>(end - start), static_cast<xcb_keycode_t>(keys[start].key),
                                2, keysyms.data());
    start = end;
  }
  xcb_flush(connection_);
}

}  // namespace quorl
