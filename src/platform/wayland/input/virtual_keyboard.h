#pragma once

// A keyboard device of this process on the compositor's seat (virtual keyboard), typing text
// with a keymap made for it. Made once and kept: destroying it takes the keyboard away from the
// application that has the focus, and the seat takes a new device on asynchronously.

#include <memory>
#include <string>
#include <string_view>

struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace quorl {

class WaylandConnection;

class VirtualKeyboard {
 public:
  // Null when the compositor offers no seat or no virtual keyboards.
  static std::unique_ptr<VirtualKeyboard> create(WaylandConnection& connection);
  ~VirtualKeyboard();
  VirtualKeyboard(const VirtualKeyboard&) = delete;
  VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

  // Types a UTF-8 text exactly, one key press and release per character; false when some
  // character cannot be typed (nothing is typed then) or the connection broke.
  bool type(std::string_view text);

 private:
  VirtualKeyboard(WaylandConnection& connection, wl_seat* seat, zwp_virtual_keyboard_manager_v1* manager,
                  zwp_virtual_keyboard_v1* keyboard);
  // Hands the device a keymap, unless it has that one already.
  bool useKeymap(const std::string& keymap);

  WaylandConnection& connection_;
  wl_seat* seat_;
  zwp_virtual_keyboard_manager_v1* manager_;
  zwp_virtual_keyboard_v1* keyboard_;
  std::string keymap_;
};

}  // namespace quorl
