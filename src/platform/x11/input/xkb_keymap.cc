#include "platform/x11/input/xkb_keymap.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <array>
#include <bit>

#include "platform/x11/base/x_connection.h"

namespace quorl {

namespace {

struct XkbContextDeleter {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct XkbStateDeleter {
  void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using XkbState = std::unique_ptr<xkb_state, XkbStateDeleter>;

// A state with exactly these modifiers and this group, as the server's state would be with the
// modifier keys held down.
XkbState stateWith(xkb_keymap* keymap, xkb_mod_mask_t depressed, xkb_mod_mask_t locked, xkb_layout_index_t group) {
  XkbState state(xkb_state_new(keymap));
  if (state) xkb_state_update_mask(state.get(), depressed, 0, locked, 0, 0, group);
  return state;
}

bool isKeypadKeysym(xkb_keysym_t keysym) { return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_Equal; }

}  // namespace

std::optional<CoreKeyMapping> CoreKeyMapping::read(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const uint8_t count = setup->max_keycode - setup->min_keycode + 1;
  XcbReply<xcb_get_keyboard_mapping_reply_t> reply(
      xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr));
  if (!reply) return std::nullopt;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
  const int length = xcb_get_keyboard_mapping_keysyms_length(reply.get());
  return CoreKeyMapping{setup->min_keycode, reply->keysyms_per_keycode,
                        std::vector<xcb_keysym_t>(keysyms, keysyms + length)};
}

std::vector<xcb_keysym_t> CoreKeyMapping::keysymsOf(xcb_keycode_t keycode) const {
  if (keycode < minKeycode || keysymsPerKeycode == 0) return {};
  const size_t start = static_cast<size_t>(keycode - minKeycode) * keysymsPerKeycode;
  if (start + keysymsPerKeycode > keysyms.size()) return {};
  return std::vector<xcb_keysym_t>(keysyms.begin() + start, keysyms.begin() + start + keysymsPerKeycode);
}

std::optional<XkbKeymap> XkbKeymap::read(xcb_connection_t* connection, int32_t deviceId) {
  std::unique_ptr<xkb_context, XkbContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES));
  if (!context) return std::nullopt;
  xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context.get(), connection, deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) return std::nullopt;
  return XkbKeymap(keymap);
}

std::optional<XkbLockState> XkbKeymap::readState(xcb_connection_t* connection, int32_t deviceId) const {
  XkbState state(xkb_x11_state_new_from_device(keymap_.get(), connection, deviceId));
  if (!state) return std::nullopt;
  return XkbLockState{xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LOCKED),
                      xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE)};
}

std::optional<xkb_keycode_t> XkbKeymap::keyNamed(std::string_view name) const {
  const std::string text(name);
  const xkb_keycode_t key = xkb_keymap_key_by_name(keymap_.get(), text.c_str());
  if (key == XKB_KEYCODE_INVALID) return std::nullopt;
  return key;
}

std::optional<xkb_keycode_t> XkbKeymap::keyWithKeysym(xkb_keysym_t keysym) const {
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_.get()); key <= xkb_keymap_max_keycode(keymap_.get()); ++key) {
    const xkb_keysym_t* keysyms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap_.get(), key, 0, 0, &keysyms);
    if (count == 1 && keysyms[0] == keysym) return key;
  }
  return std::nullopt;
}

std::optional<std::string> XkbKeymap::character(xkb_keycode_t key, xkb_layout_index_t group) const {
  XkbState state = stateWith(keymap_.get(), 0, 0, group);
  if (!state) return std::nullopt;
  std::array<char, 64> text{};
  const int length = xkb_state_key_get_utf8(state.get(), key, text.data(), text.size());
  if (length <= 0 || static_cast<size_t>(length) >= text.size()) return std::nullopt;
  return std::string(text.data(), static_cast<size_t>(length));
}

std::unordered_map<char32_t, KeyChord> XkbKeymap::typableCharacters(const XkbLockState& lockState) const {
  xkb_keymap* keymap = keymap_.get();
  const xkb_layout_index_t group = lockState.group;
  // The modifier keys that choose a level without asking an application for a shortcut: Shift
  // and the third level's key (AltGr on most European layouts). Their modifiers come from
  // pressing them in a scratch state, so a layout that puts the third level on another modifier
  // is read right.
  std::vector<ChordModifier> modifierKeys;
  for (const xkb_keysym_t keysym : {XKB_KEY_Shift_L, XKB_KEY_ISO_Level3_Shift}) {
    const std::optional<xkb_keycode_t> key = keyWithKeysym(keysym);
    XkbState scratch = stateWith(keymap, 0, 0, group);
    if (!key || !scratch) continue;
    xkb_state_update_key(scratch.get(), *key, XKB_KEY_DOWN);
    const xkb_mod_mask_t mask = xkb_state_serialize_mods(scratch.get(), XKB_STATE_MODS_DEPRESSED);
    if (mask != 0) modifierKeys.push_back({*key, mask});
  }

  std::unordered_map<char32_t, KeyChord> characters;
  // Fewest modifiers first: no modifier, each one alone, then both.
  const size_t combinations = size_t{1} << modifierKeys.size();
  std::vector<size_t> order;
  for (size_t held = 0; held < combinations; ++held) order.push_back(held);
  std::stable_sort(order.begin(), order.end(),
                   [](size_t a, size_t b) { return std::popcount(a) < std::popcount(b); });
  for (const size_t held : order) {
    KeyChord chord;
    xkb_mod_mask_t depressed = 0;
    for (size_t i = 0; i < modifierKeys.size(); ++i) {
      if ((held >> i & 1) == 0) continue;
      chord.modifiers.push_back(modifierKeys[i]);
      depressed |= modifierKeys[i].mask;
    }
    XkbState state = stateWith(keymap, depressed, lockState.lockedMods, group);
    if (!state) continue;
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
      const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state.get(), key);
      if (keysym == XKB_KEY_NoSymbol || isKeypadKeysym(keysym)) continue;
      const uint32_t character = xkb_state_key_get_utf32(state.get(), key);
      if (character == 0) continue;
      chord.key = key;
      characters.emplace(character, chord);
    }
  }
  return characters;
}

std::vector<xkb_keycode_t> XkbKeymap::keysWithoutSymbols() const {
  std::vector<xkb_keycode_t> keys;
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_.get()); key <= xkb_keymap_max_keycode(keymap_.get()); ++key) {
    if (xkb_keymap_num_layouts_for_key(keymap_.get(), key) == 0) keys.push_back(key);
  }
  return keys;
}

}  // namespace quorl
