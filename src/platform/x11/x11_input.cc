#include "platform/x11/x11_input.h"

#include <xcb/screensaver.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/x11/x_connection.h"
#include "platform/x11/xkb_round_trip.h"

namespace quorl {

namespace {

constexpr uint8_t leftButton = 1;
constexpr uint8_t rightButton = 3;
// Wheel buttons: up, down, left, right.
constexpr uint8_t wheelUp = 4;
constexpr uint8_t wheelDown = 5;
constexpr uint8_t wheelLeft = 6;
constexpr uint8_t wheelRight = 7;

int16_t coordinate(double value) { return static_cast<int16_t>(std::clamp(std::lround(value), -32768L, 32767L)); }

// X11 has wheel steps only. GTK 3 scrolls a view by pow(page, 2/3) pixels per step, page being
// the visible extent of the scrolled view along the axis (GTK 3.24's wheel delta, measured in a
// list under Xvfb). The view is not known here: it is taken as three quarters of the window
// under the pointer (the rest being title bar, tool bars and headers), so a step is about
// 57 pixels in a 580-pixel window and 80 in a 1000-pixel one. At least one step, so that a
// small distance still scrolls.
int32_t wheelSteps(int32_t pixels, int32_t windowExtent) {
  const double perStep = std::pow(std::max(0.75 * windowExtent, 1.0), 2.0 / 3.0);
  return std::max<int32_t>(1, static_cast<int32_t>(std::lround(std::abs(pixels) / perStep)));
}

}  // namespace

X11Input::X11Input(XConnection* connection) : connection_(connection) {
  if (connection_ == nullptr) return;
  xcb_connection_t* xcb = connection_->xcb();
  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(xcb, &xcb_test_id);
  xtest_ = xtest != nullptr && xtest->present;
  const xcb_query_extension_reply_t* screensaver = xcb_get_extension_data(xcb, &xcb_screensaver_id);
  screensaver_ = screensaver != nullptr && screensaver->present;
  keyboard_ = XkbKeyboard::open(xcb, connection_->name());
}

bool X11Input::post(const InputEvent& event) {
  if (const auto* mouse = std::get_if<MouseEvent>(&event)) return postMouse(*mouse);
  if (const auto* scroll = std::get_if<ScrollEvent>(&event)) return postScroll(*scroll);
  return postKey(std::get<KeyEvent>(event));
}

void X11Input::sync() {
  // The server has handled the events before the caller goes on.
  if (!roundTrip(connection_->xcb())) connection_->checkAlive();
}

bool X11Input::postMouse(const MouseEvent& event) {
  if (!xtest_) return false;
  xcb_connection_t* xcb = connection_->xcb();
  // Button events happen where the pointer is, so every event first puts it at its position.
  // X11 has no click count: applications count clicks by time and place themselves.
  xcb_test_fake_input(xcb, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection_->root(), coordinate(event.position.x),
                      coordinate(event.position.y), 0);
  if (event.type == MouseEvent::Type::down || event.type == MouseEvent::Type::up) {
    const uint8_t button = event.button == MouseButton::left ? leftButton : rightButton;
    xcb_test_fake_input(xcb, event.type == MouseEvent::Type::down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button,
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }
  sync();
  return true;
}

void X11Input::clickButton(uint8_t button, int32_t count) {
  xcb_connection_t* xcb = connection_->xcb();
  for (int32_t i = 0; i < count; ++i) {
    xcb_test_fake_input(xcb, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(xcb, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }
}

bool X11Input::postScroll(const ScrollEvent& event) {
  if (!xtest_) return false;
  int32_t vertical = std::abs(event.wheel1);
  int32_t horizontal = std::abs(event.wheel2);
  if (event.unit == ScrollUnit::pixel && (vertical != 0 || horizontal != 0)) {
    // The extent of the top-level window under the pointer, or of the screen over the desktop.
    xcb_connection_t* xcb = connection_->xcb();
    int32_t width = connection_->screen().width_in_pixels;
    int32_t height = connection_->screen().height_in_pixels;
    XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, connection_->root()), nullptr));
    if (pointer && pointer->child != XCB_NONE) {
      XcbReply<xcb_get_geometry_reply_t> geometry(
          xcb_get_geometry_reply(xcb, xcb_get_geometry(xcb, pointer->child), nullptr));
      if (geometry) {
        width = geometry->width;
        height = geometry->height;
      }
    }
    if (vertical != 0) vertical = wheelSteps(vertical, height);
    if (horizontal != 0) horizontal = wheelSteps(horizontal, width);
  }
  clickButton(event.wheel1 > 0 ? wheelUp : wheelDown, vertical);
  clickButton(event.wheel2 > 0 ? wheelLeft : wheelRight, horizontal);
  sync();
  return true;
}

bool X11Input::postKey(const KeyEvent& event) {
  if (!xtest_ || !keyboard_) return false;
  if (event.text) {
    // The whole text goes with the key-down; its key-up has nothing left to do.
    return !event.down || keyboard_->type(*event.text);
  }
  return keyboard_->press(event.down, event.keyCode, event.flags);
}

std::optional<Point> X11Input::pointerLocation() {
  if (connection_ == nullptr) return std::nullopt;
  xcb_connection_t* xcb = connection_->xcb();
  XcbReply<xcb_query_pointer_reply_t> reply(
      xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, connection_->root()), nullptr));
  if (!reply || !reply->same_screen) return std::nullopt;
  return Point{static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)};
}

double X11Input::secondsSinceLastInput() {
  if (!screensaver_) return 0;
  xcb_connection_t* xcb = connection_->xcb();
  XcbReply<xcb_screensaver_query_info_reply_t> reply(
      xcb_screensaver_query_info_reply(xcb, xcb_screensaver_query_info(xcb, connection_->root()), nullptr));
  if (!reply) return 0;
  return reply->ms_since_user_input / 1000.0;
}

bool X11Input::secureInputOn() {
  // X11 has no secure input switch. A password prompt that wants to be safe from other clients
  // grabs the keyboard, so a grab held by another client stands for it: our own grab fails then.
  // When it succeeds it is let go at once; the focused window sees a focus-out and focus-in
  // (mode NotifyGrab / NotifyUngrab) meanwhile.
  if (connection_ == nullptr) return false;
  xcb_connection_t* xcb = connection_->xcb();
  XcbReply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
      xcb, xcb_grab_keyboard(xcb, 0, connection_->root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
      nullptr));
  if (!reply) return false;
  if (reply->status == XCB_GRAB_STATUS_SUCCESS) {
    xcb_ungrab_keyboard(xcb, XCB_CURRENT_TIME);
    xcb_flush(xcb);
    return false;
  }
  return reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED || reply->status == XCB_GRAB_STATUS_FROZEN;
}

std::optional<std::string> X11Input::keyCharacter(uint16_t keyCode) {
  if (!keyboard_) return std::nullopt;
  return keyboard_->keyCharacter(keyCode);
}

}  // namespace quorl
