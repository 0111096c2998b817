#include "platform/wayland/input/virtual_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <optional>
#include <vector>

#include "platform/wayland/base/wayland_connection.h"
#include "platform/wayland/input/text_keymap.h"
#include "platform/wayland/input/input_time.h"
#include "protocols/virtual-keyboard-unstable-v1.h"

namespace quorl {

std::unique_ptr<VirtualKeyboard> VirtualKeyboard::create(WaylandConnection& connection) {
  auto* seat = static_cast<wl_seat*>(connection.bind(wl_seat_interface, 1));
  auto* manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
      connection.bind(zwp_virtual_keyboard_manager_v1_interface, 1));
  zwp_virtual_keyboard_v1* keyboard =
      seat != nullptr && manager != nullptr ? zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat) : nullptr;
  if (keyboard == nullptr) {
    if (manager != nullptr) zwp_virtual_keyboard_manager_v1_destroy(manager);
    if (seat != nullptr) wl_seat_destroy(seat);
    return nullptr;
  }
  std::unique_ptr<VirtualKeyboard> device(new VirtualKeyboard(connection, seat, manager, keyboard));
  // The device takes no key before it has a keymap.
  const std::optional<TextKeymap> first = textKeymap(U" ");
  if (!first || !device->useKeymap(first->keymap) || !connection.roundtrip()) return nullptr;
  return device;
}

VirtualKeyboard::VirtualKeyboard(WaylandConnection& connection, wl_seat* seat, zwp_virtual_keyboard_manager_v1* manager,
                                 zwp_virtual_keyboard_v1* keyboard)
    : connection_(connection), seat_(seat), manager_(manager), keyboard_(keyboard) {}

VirtualKeyboard::~VirtualKeyboard() {
  zwp_virtual_keyboard_v1_destroy(keyboard_);
  zwp_virtual_keyboard_manager_v1_destroy(manager_);
  wl_seat_destroy(seat_);
  connection_.flush();
}

bool VirtualKeyboard::useKeymap(const std::string& keymap) {
  if (keymap == keymap_) return true;
  // The keymap travels as a file, NUL included; the request takes its own copy of the descriptor.
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, keymap.c_str(), keymap.size() + 1) == static_cast<ssize_t>(keymap.size() + 1);
  if (written) {
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(keymap.size() + 1));
  }
  close(fd);
  if (!written) return false;
  keymap_ = keymap;
  return true;
}

bool VirtualKeyboard::type(std::string_view text) {
  std::vector<std::pair<std::u32string, TextKeymap>> runs;
  for (std::u32string& run : keymapRuns(text)) {
    std::optional<TextKeymap> keymap = textKeymap(run);
    if (!keymap) return false;
    runs.emplace_back(std::move(run), std::move(*keymap));
  }
  for (const auto& [characters, keymap] : runs) {
    if (!useKeymap(keymap.keymap)) return false;
    for (const char32_t character : characters) {
      const uint32_t key = keymap.keys.at(character);
      zwp_virtual_keyboard_v1_key(keyboard_, inputTime(), key, WL_KEYBOARD_KEY_STATE_PRESSED);
      zwp_virtual_keyboard_v1_key(keyboard_, inputTime(), key, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
  }
  return connection_.roundtrip();
}

}  // namespace quorl
