#include "platform/x11/input/xkb_spare_keys.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

#include "platform/x11/base/x_connection.h"
#include "platform/x11/input/input_receiver.h"
#include "platform/x11/input/xkb_protocol.h"

namespace quorl {

namespace {

constexpr std::string_view markPrefix = "_QUORL_SPARE_KEYS_";

}  // namespace

SpareKeys::SpareKeys(xcb_connection_t* connection, int32_t deviceId)
    : connection_(connection), deviceId_(deviceId), mark_(connection, markPrefix) {
  reclaimLeftovers();
}

void SpareKeys::mark() {
  std::vector<uint32_t> keys;
  for (const BoundKey& bound : bound_) keys.push_back(bound.key);
  mark_.set(keys);
}

void SpareKeys::reclaimLeftovers() {
  for (const std::vector<uint32_t>& keys : takeLeftoverMarks(connection_, markPrefix)) {
    std::vector<BoundKey> cleared;
    for (const uint32_t key : keys) {
      cleared.push_back(BoundKey{static_cast<xkb_keycode_t>(key), {XKB_KEY_NoSymbol, XKB_KEY_NoSymbol}, 0});
    }
    send(cleared);
  }
}

bool SpareKeys::isBound(xkb_keycode_t key) const {
  return std::any_of(bound_.begin(), bound_.end(), [&](const BoundKey& bound) { return bound.key == key; });
}

std::vector<xcb_keysym_t> SpareKeys::unbound(const std::vector<char32_t>& characters) const {
  std::vector<xcb_keysym_t> keysyms;
  for (const char32_t character : std::set<char32_t>(characters.begin(), characters.end())) {
    const xcb_keysym_t keysym = xkb_utf32_to_keysym(character);
    const bool isBound = std::any_of(bound_.begin(), bound_.end(), [&](const BoundKey& bound) {
      return bound.keysyms[0] == keysym || bound.keysyms[1] == keysym;
    });
    if (!isBound) keysyms.push_back(keysym);
  }
  return keysyms;
}

bool SpareKeys::needsBoundKeys(const std::vector<char32_t>& characters, const std::vector<xkb_keycode_t>& freeKeys) const {
  const size_t available = std::count_if(freeKeys.begin(), freeKeys.end(), [&](xkb_keycode_t key) { return !isBound(key); });
  return (unbound(characters).size() + 1) / 2 > available;
}

bool SpareKeys::bind(const std::vector<char32_t>& characters, const std::vector<xkb_keycode_t>& freeKeys) {
  std::set<xcb_keysym_t> wantedKeysyms;
  for (const char32_t character : characters) wantedKeysyms.insert(xkb_utf32_to_keysym(character));
  const auto holdsWanted = [&](const BoundKey& bound) {
    return wantedKeysyms.contains(bound.keysyms[0]) || wantedKeysyms.contains(bound.keysyms[1]);
  };
  const std::vector<xcb_keysym_t> missing = unbound(characters);
  if (std::find(missing.begin(), missing.end(), XKB_KEY_NoSymbol) != missing.end()) return false;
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
  if (!send(changed)) return false;
  for (const BoundKey& key : changed) {
    std::erase_if(bound_, [&](const BoundKey& bound) { return bound.key == key.key; });
    bound_.push_back(key);
  }
  mark();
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
  const size_t before = bound_.size();
  std::erase_if(bound_, [&](const BoundKey& bound) {
    const std::vector<xcb_keysym_t> keysyms = mapping.keysymsOf(static_cast<xcb_keycode_t>(bound.key));
    return keysyms.size() < 2 || keysyms[0] != bound.keysyms[0] || keysyms[1] != bound.keysyms[1];
  });
  if (bound_.size() != before) mark();
}

void SpareKeys::restore() {
  if (bound_.empty()) return;
  std::vector<BoundKey> cleared = bound_;
  for (BoundKey& key : cleared) key.keysyms[0] = key.keysyms[1] = XKB_KEY_NoSymbol;
  bound_.clear();
  send(cleared);
  mark();
}

bool SpareKeys::send(const std::vector<BoundKey>& keys) {
  if (keys.empty()) return true;
  const auto [lowest, highest] = std::minmax_element(
      keys.begin(), keys.end(), [](const BoundKey& a, const BoundKey& b) { return a.key < b.key; });
  const auto first = static_cast<xcb_keycode_t>(lowest->key);
  const auto count = static_cast<uint8_t>(highest->key - lowest->key + 1);
  // The keys are read and written back with the server held: another client (another helper on
  // this display) changing keys in between would otherwise be undone.
  ServerHold hold(connection_);
  // XKB sets the symbols of a range of keys: the keys between ours are sent back as they are.
  const auto device = static_cast<xcb_xkb_device_spec_t>(deviceId_);
  XcbReply<xcb_xkb_get_map_reply_t> current(xcb_xkb_get_map_reply(
      connection_,
      xcb_xkb_get_map(connection_, device, 0, XCB_XKB_MAP_PART_KEY_SYMS, 0, 0, first, count, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
      nullptr));
  if (!current || current->firstKeySym != first || current->nKeySyms != count) return false;

  const auto* read = static_cast<const uint8_t*>(xcb_xkb_get_map_map(current.get()));
  std::vector<uint8_t> values;
  uint16_t totalSyms = 0;
  for (unsigned i = 0; i < count; ++i) {
    xcb_xkb_key_sym_map_t map;
    std::memcpy(&map, read, sizeof map);
    const size_t length = sizeof map + 4 * size_t{map.nSyms};
    const auto ours = std::find_if(keys.begin(), keys.end(), [&](const BoundKey& key) { return key.key == first + i; });
    if (ours == keys.end()) {
      values.insert(values.end(), read, read + length);
      totalSyms += map.nSyms;
    } else if (map.nSyms != 0 && !isBound(ours->key) && ours->keysyms[0] != XKB_KEY_NoSymbol) {
      // Another client bound the key since the keymap was read: it is not free any more.
      return false;
    } else if (ours->keysyms[0] == XKB_KEY_NoSymbol) {
      const xcb_xkb_key_sym_map_t empty{};
      const auto* bytes = reinterpret_cast<const uint8_t*>(&empty);
      values.insert(values.end(), bytes, bytes + sizeof empty);
    } else {
      // One group of the canonical TWO_LEVEL type (index 1): shift picks the second keysym,
      // Caps Lock changes nothing.
      xcb_xkb_key_sym_map_t bound{};
      bound.kt_index[0] = 1;
      bound.groupInfo = 1;
      bound.width = 2;
      bound.nSyms = 2;
      const auto* bytes = reinterpret_cast<const uint8_t*>(&bound);
      values.insert(values.end(), bytes, bytes + sizeof bound);
      const auto* keysyms = reinterpret_cast<const uint8_t*>(ours->keysyms);
      values.insert(values.end(), keysyms, keysyms + sizeof ours->keysyms);
      totalSyms += 2;
    }
    read += length;
  }
  XcbReply<xcb_generic_error_t> error(xcb_request_check(
      connection_, xcb_xkb_set_map_checked(connection_, device, XCB_XKB_MAP_PART_KEY_SYMS, 0, current->minKeyCode,
                                           current->maxKeyCode, 0, 0, first, count, totalSyms, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 0, 0, 0, 0, values.data())));
  return !error;
}

}  // namespace quorl
