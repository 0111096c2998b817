#include "platform/x11/input/xkb_spare_keys.h"

#include <signal.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <charconv>
#include <set>
#include <string>
#include <string_view>

#include "platform/x11/base/x_connection.h"
#include "platform/x11/input/xkb_protocol.h"

namespace quorl {

namespace {

constexpr std::string_view markPrefix = "_QUORL_SPARE_KEYS_";

xcb_atom_t internAtom(xcb_connection_t* connection, const std::string& name) {
  XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The process a mark names, when the name is a mark.
std::optional<pid_t> markOwner(std::string_view name) {
  if (!name.starts_with(markPrefix)) return std::nullopt;
  name.remove_prefix(markPrefix.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
  return pid;
}

bool running(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

SpareKeys::SpareKeys(xcb_connection_t* connection, int32_t deviceId) : connection_(connection), deviceId_(deviceId) {
  reclaimLeftovers();
  markAtom_ = internAtom(connection_, std::string(markPrefix) + std::to_string(getpid()));
}

xcb_window_t SpareKeys::root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }

void SpareKeys::mark() {
  if (markAtom_ == XCB_ATOM_NONE) return;
  if (bound_.empty()) {
    xcb_delete_property(connection_, root(), markAtom_);
    return;
  }
  std::vector<uint32_t> keys;
  for (const BoundKey& bound : bound_) keys.push_back(bound.key);
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root(), markAtom_, XCB_ATOM_CARDINAL, 32,
                      static_cast<uint32_t>(keys.size()), keys.data());
}

void SpareKeys::reclaimLeftovers() {
  XcbReply<xcb_list_properties_reply_t> properties(
      xcb_list_properties_reply(connection_, xcb_list_properties(connection_, root()), nullptr));
  if (!properties) return;
  const xcb_atom_t* atoms = xcb_list_properties_atoms(properties.get());
  const int count = xcb_list_properties_atoms_length(properties.get());
  std::vector<xcb_get_atom_name_cookie_t> names;
  for (int i = 0; i < count; ++i) names.push_back(xcb_get_atom_name(connection_, atoms[i]));
  for (int i = 0; i < count; ++i) {
    XcbReply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(connection_, names[i], nullptr));
    if (!name) continue;
    const std::optional<pid_t> owner =
        markOwner(std::string_view(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get())));
    if (!owner || running(*owner)) continue;
    XcbReply<xcb_get_property_reply_t> marked(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 1, root(), atoms[i], XCB_ATOM_CARDINAL, 0, 256), nullptr));
    if (!marked || marked->format != 32) continue;
    const auto* keys = static_cast<const uint32_t*>(xcb_get_property_value(marked.get()));
    std::vector<BoundKey> cleared;
    for (int k = 0; k < xcb_get_property_value_length(marked.get()) / 4; ++k) {
      cleared.push_back(BoundKey{static_cast<xkb_keycode_t>(keys[k]), {XKB_KEY_NoSymbol, XKB_KEY_NoSymbol}, 0});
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
