#include "platform/x11/input/xkb_keyboard.h"

#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <array>

#include "platform/linux/input/xkb_key_positions.h"
#include "platform/x11/base/round_trip.h"
#include "platform/x11/base/x_connection.h"
#include "platform/x11/input/input_receiver.h"
#include "text/utf8.h"

namespace quorl {

namespace {

using std::chrono::steady_clock;

// After binding new characters the keys wait until the focused application has read the
// change of keymap, for at most this long (or this long when it cannot be asked): an
// application that reloads its keymap when it reads the change must have done so before the
// keys come. GTK 3 itself reloads lazily, when it translates the next key.
constexpr auto keymapSettle = std::chrono::milliseconds(50);
// The spare keys are given back this long after the last typing, once the focused application
// has read the keys typed (see FocusPing), or has not answered for readerWait.
constexpr auto restoreDelay = std::chrono::milliseconds(500);
constexpr auto readerWait = std::chrono::seconds(3);
// At the end of the process, the wait for the reader is this short.
constexpr auto endReaderWait = std::chrono::milliseconds(200);
// keyCharacter is asked once per key position in a burst; within this time the layout read at
// the start of the burst still counts.
constexpr auto layoutRecheck = std::chrono::milliseconds(20);

// The modifier flags of the platform, the modifier keys that stand for them and the core
// modifier each sets in the standard modifier map of the XKB rules (Super on Mod4, Alt on Mod1).
// fn has none: a PC keyboard handles it in its firmware and never sends it.
struct ModifierKey {
  uint64_t flag;
  xkb_keysym_t keysym;
  uint16_t coreMask;
};
constexpr std::array<ModifierKey, 4> modifierKeys{{
    {0x100000, XKB_KEY_Super_L, XCB_MOD_MASK_4},  // command
    {0x40000, XKB_KEY_Control_L, XCB_MOD_MASK_CONTROL},
    {0x80000, XKB_KEY_Alt_L, XCB_MOD_MASK_1},  // option
    {0x20000, XKB_KEY_Shift_L, XCB_MOD_MASK_SHIFT},
}};
constexpr Delivery notCreated{Delivery::Outcome::notCreated, std::nullopt};
constexpr Delivery posted{Delivery::Outcome::posted, std::nullopt};

}  // namespace

std::unique_ptr<XkbKeyboard> XkbKeyboard::open(xcb_connection_t* connection, const std::string& displayName,
                                               HeldInput& held) {
  if (!extensionPresent(connection, &xcb_test_id)) return nullptr;
  if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
    return nullptr;
  }
  const int32_t deviceId = xkb_x11_get_core_keyboard_device_id(connection);
  if (deviceId < 0) return nullptr;
  return std::unique_ptr<XkbKeyboard>(new XkbKeyboard(connection, deviceId, held, FocusPing::open(displayName)));
}

XkbKeyboard::XkbKeyboard(xcb_connection_t* connection, int32_t deviceId, HeldInput& held,
                         std::unique_ptr<FocusPing> ping)
    : connection_(connection), deviceId_(deviceId), held_(held), spareKeys_(connection, deviceId), ping_(std::move(ping)) {
  restorer_ = std::thread([this] { restoreWhenIdle(); });
}

XkbKeyboard::~XkbKeyboard() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  restoreSignal_.notify_all();
  restorer_.join();
  releaseAll();
}

void XkbKeyboard::releaseAll() {
  // Keys typed just before the end still need their spare keys until they are read, but the end
  // does not wait long for it: every wait for the reader, other threads' too, ends soon.
  if (ping_) ping_->endWaitsBy(steady_clock::now() + endReaderWait);
  {
    // A held key is let go before any wait: it would repeat meanwhile.
    std::lock_guard guard(lock_);
    released_ = true;
    letGoOfHeldKeys();
    roundTrip(connection_);
  }
  if (!spareKeys_.empty()) awaitReader(endReaderWait);
  std::lock_guard guard(lock_);
  spareKeys_.restore();
  roundTrip(connection_);
}

void XkbKeyboard::letGoOfHeldKeys() {
  if (heldKey_) held_.key(static_cast<xcb_keycode_t>(*heldKey_), false);
  heldKey_.reset();
  for (const xkb_keycode_t modifier : heldModifiers_) held_.key(static_cast<xcb_keycode_t>(modifier), false);
  heldModifiers_.clear();
}

uint16_t XkbKeyboard::coreModifiers(xkb_mod_mask_t held) const {
  // The first eight modifiers of a keymap read from the server are the core ones, in order.
  return static_cast<uint16_t>((lockState_.lockedMods | held) & 0xFF);
}

bool XkbKeyboard::refresh() {
  std::optional<CoreKeyMapping> mapping = CoreKeyMapping::read(connection_);
  if (!mapping) return false;
  if (!keymap_ || mapping != coreMapping_) {
    std::optional<XkbKeymap> keymap = XkbKeymap::read(connection_, deviceId_);
    if (!keymap) return false;
    keymap_ = std::move(keymap);
    coreMapping_ = std::move(mapping);
    typable_.reset();
    spareKeys_.forgetReplaced(*coreMapping_);
  }
  const std::optional<XkbLockState> state = keymap_->readState(connection_, deviceId_);
  if (!state) return false;
  if (*state != lockState_) typable_.reset();
  lockState_ = *state;
  refreshedAt_ = steady_clock::now();
  return true;
}

const std::unordered_map<char32_t, KeyChord>& XkbKeyboard::typable() {
  if (!typable_) typable_ = keymap_->typableCharacters(lockState_);
  return *typable_;
}

void XkbKeyboard::fakeKey(xkb_keycode_t key, bool down) {
  xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, static_cast<uint8_t>(key), XCB_CURRENT_TIME,
                      XCB_NONE, 0, 0, 0);
}

Delivery XkbKeyboard::press(bool down, uint16_t keyCode, uint64_t flags, const KeyGate& gate) {
  std::lock_guard guard(lock_);
  const std::optional<std::string_view> name = xkbKeyName(keyCode);
  if (!name || !refresh()) return notCreated;
  const std::optional<xkb_keycode_t> key = keymap_->keyNamed(*name);
  if (!key) return notCreated;
  std::vector<xkb_keycode_t> modifiers;
  // Every key going down, each with the modifiers of the keys before it.
  std::vector<KeyDown> keysDown;
  xkb_mod_mask_t held = 0;
  for (const ModifierKey& modifier : modifierKeys) {
    if ((flags & modifier.flag) == 0) continue;
    const std::optional<xkb_keycode_t> modifierKey = keymap_->keyWithKeysym(modifier.keysym);
    if (!modifierKey) return notCreated;
    if (*modifierKey != *key) {
      modifiers.push_back(*modifierKey);
      keysDown.push_back({static_cast<xcb_keycode_t>(*modifierKey), coreModifiers(held)});
      held |= modifier.coreMask;
    }
  }
  keysDown.push_back({static_cast<xcb_keycode_t>(*key), coreModifiers(held)});
  std::optional<ServerHold> hold;
  if (down) {
    if (released_) return notCreated;
    hold.emplace(connection_);
    if (std::optional<Delivery> refused = gate(keysDown)) return *refused;
    // Modifier keys held for an earlier press that this one does not want are let go first.
    for (const xkb_keycode_t heldModifier : heldModifiers_) {
      if (std::find(modifiers.begin(), modifiers.end(), heldModifier) == modifiers.end()) {
        held_.key(static_cast<xcb_keycode_t>(heldModifier), false);
      }
    }
    for (const xkb_keycode_t modifier : modifiers) {
      if (std::find(heldModifiers_.begin(), heldModifiers_.end(), modifier) == heldModifiers_.end()) {
        held_.key(static_cast<xcb_keycode_t>(modifier), true);
      }
    }
    heldModifiers_ = modifiers;
    if (heldKey_ && *heldKey_ != *key) held_.key(static_cast<xcb_keycode_t>(*heldKey_), false);
    held_.key(static_cast<xcb_keycode_t>(*key), true);
    heldKey_ = *key;
  } else {
    if (heldKey_ == *key) heldKey_.reset();
    held_.key(static_cast<xcb_keycode_t>(*key), false);
    letGoOfHeldKeys();
  }
  roundTrip(connection_);
  return posted;
}

Delivery XkbKeyboard::type(std::string_view text, const KeyGate& gate) {
  std::vector<char32_t> characters;
  for (size_t at = 0; at < text.size();) {
    const Scalar scalar = decodeScalar(text, at);
    characters.push_back(scalar.value);
    at += scalar.length;
  }
  std::unique_lock guard(lock_);
  if (!refresh()) return notCreated;
  std::vector<char32_t> missing;
  for (const char32_t character : characters) {
    if (!typable().contains(character)) missing.push_back(character);
  }
  if (!missing.empty()) {
    std::vector<xkb_keycode_t> freeKeys = keymap_->keysWithoutSymbols();
    if (spareKeys_.needsBoundKeys(missing, freeKeys)) awaitReader(readerWait);
    if (!spareKeys_.bind(missing, freeKeys) || !refresh()) return notCreated;
    const auto bound = steady_clock::now();
    // What the keys type now is read back from the server rather than assumed.
    for (const char32_t character : missing) {
      if (!typable().contains(character)) return notCreated;
    }
    // The keys just bound must not be given back while the lock is let go for the wait, however
    // long it takes: a wait for the ping lock behind the restorer's own ping outlasted the delay
    // (Qt 5 and 6, which answer late while they reload the keymap), and the restorer then cleared
    // the keys before they were typed.
    keepBound_ = true;
    guard.unlock();
    if (!awaitReader(keymapSettle)) std::this_thread::sleep_until(bound + keymapSettle);
    guard.lock();
    keepBound_ = false;
    restoreAt_ = steady_clock::now() + restoreDelay;
    restoreSignal_.notify_all();
    // A new layout may have come meanwhile.
    if (!refresh()) return notCreated;
    for (const char32_t character : characters) {
      if (!typable().contains(character)) return notCreated;
    }
  }
  if (released_) return notCreated;
  spareKeys_.use(characters);
  std::vector<KeyDown> keysDown;
  for (const char32_t character : characters) {
    const KeyChord& chord = typable().at(character);
    xkb_mod_mask_t held = 0;
    for (const ChordModifier& modifier : chord.modifiers) {
      keysDown.push_back({static_cast<xcb_keycode_t>(modifier.key), coreModifiers(held)});
      held |= modifier.mask;
    }
    keysDown.push_back({static_cast<xcb_keycode_t>(chord.key), coreModifiers(held)});
  }
  ServerHold hold(connection_);
  if (std::optional<Delivery> refused = gate(keysDown)) return *refused;
  // Another client may have changed the keys since they were read (another helper, a layout
  // switch): then they would type something else, or nothing.
  if (CoreKeyMapping::read(connection_) != coreMapping_) return notCreated;
  for (const char32_t character : characters) {
    const KeyChord& chord = typable().at(character);
    for (const ChordModifier& modifier : chord.modifiers) fakeKey(modifier.key, true);
    fakeKey(chord.key, true);
    fakeKey(chord.key, false);
    for (const ChordModifier& modifier : chord.modifiers) fakeKey(modifier.key, false);
  }
  roundTrip(connection_);
  if (!spareKeys_.empty()) {
    restoreAt_ = steady_clock::now() + restoreDelay;
    restoreSignal_.notify_all();
  }
  return posted;
}

std::optional<std::string> XkbKeyboard::keyCharacter(uint16_t keyCode) {
  std::lock_guard guard(lock_);
  const std::optional<std::string_view> name = xkbKeyName(keyCode);
  if (!name) return std::nullopt;
  if (!keymap_ || steady_clock::now() - refreshedAt_ > layoutRecheck) {
    if (!refresh()) return std::nullopt;
  }
  const std::optional<xkb_keycode_t> key = keymap_->keyNamed(*name);
  if (!key) return std::nullopt;
  return keymap_->character(*key, lockState_.group);
}

bool XkbKeyboard::awaitReader(std::chrono::milliseconds timeout) {
  std::lock_guard guard(pingLock_);
  return ping_ && ping_->pingFocus(timeout);
}

void XkbKeyboard::restoreWhenIdle() {
  std::unique_lock guard(lock_);
  while (!stopping_) {
    if (!restoreAt_) {
      restoreSignal_.wait(guard);
    } else if (steady_clock::now() < *restoreAt_) {
      restoreSignal_.wait_until(guard, *restoreAt_);
    } else {
      restoreAt_.reset();
      guard.unlock();
      awaitReader(readerWait);
      guard.lock();
      // Typing came meanwhile: its own delay starts over.
      if (restoreAt_ || stopping_ || keepBound_) continue;
      // Keys of a layout set meanwhile are not ours to clear.
      if (std::optional<CoreKeyMapping> mapping = CoreKeyMapping::read(connection_)) spareKeys_.forgetReplaced(*mapping);
      spareKeys_.restore();
      roundTrip(connection_);
    }
  }
}

}  // namespace quorl
