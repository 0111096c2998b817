#pragma once

// A client of the test's own on the private display that gets in the way of the binary's input:
// a window that takes the keyboard focus at a chosen moment, covers a place for a moment, or
// grabs the keyboard or the pointer. It counts every key and button press that reaches it, as
// the X server delivers them to it: what leaked is read by the intruder itself, not by the code
// under test.

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "screen/geometry.h"

namespace quorl {

class Intruder {
 public:
  enum class Kind {
    managed,    // an ordinary window, placed by the window manager
    keepAbove,  // an ordinary window that asks to stay above the others
    popup,      // an override-redirect window, as menus and tooltips are
  };

  Intruder(Rect bounds, Kind kind) : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_) != 0) throw std::runtime_error("the intruder cannot connect");
    // XInput 2 events come only to a client that said it speaks it.
    std::free(xcb_input_xi_query_version_reply(connection_, xcb_input_xi_query_version(connection_, 2, 2), nullptr));
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    const uint32_t values[] = {screen_->white_pixel, kind == Kind::popup ? 1u : 0u,
                               XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen_->root, static_cast<int16_t>(bounds.x),
                      static_cast<int16_t>(bounds.y), static_cast<uint16_t>(bounds.width),
                      static_cast<uint16_t>(bounds.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // The window manager places it where asked.
    const uint32_t hints[18] = {1 | 2 | 4 | 8, static_cast<uint32_t>(bounds.x), static_cast<uint32_t>(bounds.y),
                                static_cast<uint32_t>(bounds.width), static_cast<uint32_t>(bounds.height)};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, 18, hints);
    if (kind == Kind::keepAbove) {
      const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &above);
    }
    const std::string title = "intruder";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    sync();
    reader_ = std::thread([this] { readEvents(); });
  }

  ~Intruder() {
    stopFlicker();
    // A message to itself ends the reader.
    xcb_client_message_event_t stop{};
    stop.response_type = XCB_CLIENT_MESSAGE;
    stop.format = 32;
    stop.window = window_;
    stop.type = XCB_ATOM_NONE;
    xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&stop));
    xcb_flush(connection_);
    reader_.join();
    xcb_disconnect(connection_);
  }
  Intruder(const Intruder&) = delete;
  Intruder& operator=(const Intruder&) = delete;

  void show() {
    xcb_map_window(connection_, window_);
    raise();
  }
  void hide() {
    xcb_unmap_window(connection_, window_);
    sync();
  }
  void raise() {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    sync();
  }
  // Comes to the front and takes the keyboard focus, as an application activating itself does.
  void takeFocus() {
    xcb_map_window(connection_, window_);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // Mapping takes a moment under a window manager: focus the window as soon as it can take it.
    for (int attempt = 0; attempt < 200; ++attempt) {
      xcb_generic_error_t* error = xcb_request_check(
          connection_, xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME));
      if (error == nullptr) return;
      std::free(error);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Gives the keyboard focus to another window (an application's, to start a run again).
  void focus(uint32_t window) {
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    sync();
  }

  // Grabs the keyboard or the pointer for its window, which must be showing; true when it got it.
  bool grabKeyboard() {
    auto* reply = xcb_grab_keyboard_reply(
        connection_,
        xcb_grab_keyboard(connection_, 0, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool grabbed = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return grabbed;
  }
  bool grabPointer() {
    auto* reply = xcb_grab_pointer_reply(
        connection_,
        xcb_grab_pointer(connection_, 0, window_, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool grabbed = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return grabbed;
  }
  void ungrab() {
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    sync();
  }

  // Grabs passively, with any modifier, a key (XCB_GRAB_ANY: every key) or a button (XCB_GRAB_ANY:
  // every button) on a window, through the core protocol or XInput 2; true when it got the grab.
  // Kept until the intruder goes.
  bool grabKey(xcb_window_t window, xcb_keycode_t key, bool xi2) {
    if (xi2) return grabXi2(window, key, XCB_INPUT_GRAB_TYPE_KEYCODE, XCB_INPUT_XI_EVENT_MASK_KEY_PRESS);
    return checked(xcb_grab_key_checked(connection_, 0, window, XCB_MOD_MASK_ANY, key, XCB_GRAB_MODE_ASYNC,
                                        XCB_GRAB_MODE_ASYNC));
  }
  // The same for a key with exactly these core modifiers.
  bool grabKeyWith(xcb_window_t window, xcb_keycode_t key, uint16_t modifiers) {
    return checked(
        xcb_grab_key_checked(connection_, 0, window, modifiers, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  }
  bool grabButton(xcb_window_t window, uint8_t button, bool xi2) {
    if (xi2) return grabXi2(window, button, XCB_INPUT_GRAB_TYPE_BUTTON, XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS);
    return grabButtonWith(window, button, XCB_MOD_MASK_ANY);
  }
  // The same for a button with exactly these core modifiers.
  bool grabButtonWith(xcb_window_t window, uint8_t button, uint16_t modifiers) {
    return checked(xcb_grab_button_checked(connection_, 0, window, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, button, modifiers));
  }
  // The keycode that types this keysym with no modifier; 0 when none does.
  xcb_keycode_t keycodeOf(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    auto* reply = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
    xcb_keycode_t found = 0;
    if (reply != nullptr) {
      const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
      for (int i = 0; i < count && found == 0; ++i) {
        if (keysyms[i * reply->keysyms_per_keycode] == keysym) found = static_cast<xcb_keycode_t>(setup->min_keycode + i);
      }
    }
    std::free(reply);
    return found;
  }

  // Runs `action` on a thread of its own after `delay`; the next call, or the end, waits for it.
  void after(std::chrono::microseconds delay, std::function<void()> action) {
    joinPending();
    pending_ = std::thread([delay, action = std::move(action)] {
      std::this_thread::sleep_for(delay);
      action();
    });
  }
  void joinPending() {
    if (pending_.joinable()) pending_.join();
  }

  // Shows the window for `shown`, hides it for `hidden`, over and over until stopped.
  void flicker(std::chrono::milliseconds shown, std::chrono::milliseconds hidden) {
    flickering_ = true;
    flicker_ = std::thread([this, shown, hidden] {
      while (flickering_) {
        show();
        std::this_thread::sleep_for(shown);
        hide();
        std::this_thread::sleep_for(hidden);
      }
    });
  }
  void stopFlicker() {
    flickering_ = false;
    if (flicker_.joinable()) flicker_.join();
    joinPending();
  }

  // The presses that reached the window so far, once every event the server has sent is read.
  int keyPresses() {
    settle();
    return keyPresses_;
  }
  int buttonPresses() {
    settle();
    return buttonPresses_;
  }
  uint32_t window() const { return window_; }

 private:
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
  }
  bool checked(xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    std::free(error);
    return error == nullptr;
  }
  bool grabXi2(xcb_window_t window, uint32_t detail, uint8_t type, uint32_t mask) {
    constexpr xcb_input_device_id_t allMasterDevices = 1;
    const uint32_t anyModifier = XCB_INPUT_MODIFIER_MASK_ANY;
    auto* reply = xcb_input_xi_passive_grab_device_reply(
        connection_,
        xcb_input_xi_passive_grab_device(connection_, XCB_CURRENT_TIME, window, XCB_NONE, detail, allMasterDevices, 1,
                                         1, type, XCB_INPUT_GRAB_MODE_22_ASYNC, XCB_INPUT_GRAB_MODE_22_ASYNC, 0, &mask,
                                         &anyModifier),
        nullptr);
    const bool grabbed = reply != nullptr && reply->num_modifiers == 0;
    std::free(reply);
    return grabbed;
  }
  void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }
  // Events sent before a round trip are in the queue after it; the reader takes them soon after.
  void settle() {
    sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }

  void readEvents() {
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
      const uint8_t type = event->response_type & 0x7F;
      // XInput 2 events come as generic events of the extension.
      const uint16_t xi2Type =
          type == XCB_GE_GENERIC ? reinterpret_cast<const xcb_ge_generic_event_t*>(event)->event_type : 0;
      std::free(event);
      if (type == XCB_KEY_PRESS || xi2Type == XCB_INPUT_KEY_PRESS) ++keyPresses_;
      if (type == XCB_BUTTON_PRESS || xi2Type == XCB_INPUT_BUTTON_PRESS) ++buttonPresses_;
      if (type == XCB_CLIENT_MESSAGE) return;
    }
  }

  xcb_connection_t* connection_;
  const xcb_screen_t* screen_ = nullptr;
  xcb_window_t window_ = 0;
  std::thread reader_;
  std::thread pending_;
  std::thread flicker_;
  std::atomic<bool> flickering_ = false;
  std::atomic<int> keyPresses_ = 0;
  std::atomic<int> buttonPresses_ = 0;
};

}  // namespace quorl
