#include "platform/x11/input/x11_input.h"

#include <xcb/screensaver.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/x11/base/window_activation.h"
#include "platform/x11/base/x_connection.h"
#include "platform/x11/input/direct_press.h"
#include "platform/x11/input/input_receiver.h"
#include "platform/x11/base/round_trip.h"
#include "platform/x11/input/passive_grabs.h"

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

constexpr Delivery notCreated{Delivery::Outcome::notCreated, std::nullopt};

Delivery outcome(bool created) {
  return Delivery{created ? Delivery::Outcome::posted : Delivery::Outcome::notCreated, std::nullopt};
}

// How long a press waits at most for the window manager to focus its window: a window that does
// not take the focus gets the press the usual way after this.
constexpr int focusPolls = 100;
constexpr auto focusPollInterval = std::chrono::milliseconds(2);


}  // namespace

X11Input::X11Input(XConnection* connection) : connection_(connection) {
  if (connection_ == nullptr) return;
  xcb_connection_t* xcb = connection_->xcb();
  xtest_ = extensionPresent(xcb, &xcb_test_id);
  screensaver_ = extensionPresent(xcb, &xcb_screensaver_id);
  held_ = std::make_unique<HeldInput>(xcb);
  keyboard_ = XkbKeyboard::open(xcb, connection_->name(), *held_);
  directPressDevice_ = directPressDevice(xcb);
}

bool X11Input::post(const InputEvent& event) { return deliver(event, nullptr).outcome == Delivery::Outcome::posted; }

Delivery X11Input::postFor(const InputEvent& event, const Receivers& receivers) { return deliver(event, &receivers); }

Delivery X11Input::deliver(const InputEvent& event, const Receivers* receivers) {
  if (!xtest_ || released_) return notCreated;
  // Where a press would go is read with the server held, and the press goes out before it is
  // let go: no other client can move the focus, map a window or take a grab in between.
  const auto elsewhere = [&](const InputReceiver& receiver) -> std::optional<Delivery> {
    if (receivers == nullptr) return std::nullopt;
    if (receiver.pid && std::find(receivers->begin(), receivers->end(), *receiver.pid) != receivers->end()) {
      return std::nullopt;
    }
    return Delivery{Delivery::Outcome::elsewhere, receiver.pid};
  };
  // Another client's XInput 2 grab of the button on the press's path would take it: the grabs
  // of this process that pass the others cannot share a window with it.
  const auto grabbedElsewhere = [&](const std::vector<xcb_window_t>& path, uint8_t button) -> std::optional<Delivery> {
    if (receivers == nullptr || !directPressDevice_ || !buttonGrabbedElsewhere(*connection_, path, button)) {
      return std::nullopt;
    }
    return Delivery{Delivery::Outcome::elsewhere, passiveGrabHolder(*connection_)};
  };
  xcb_connection_t* xcb = connection_->xcb();
  std::unique_lock pointerGuard(pointerLock_, std::defer_lock);
  if (!std::holds_alternative<KeyEvent>(event)) {
    pointerGuard.lock();
    if (released_) return notCreated;
  }
  if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
    const int16_t x = coordinate(mouse->position.x);
    const int16_t y = coordinate(mouse->position.y);
    // Moves press nothing; the release of a click goes where its press went.
    const bool dropping = receivers != nullptr && (mouse->type == MouseEvent::Type::dragged ||
                          (mouse->type == MouseEvent::Type::up && held_->buttonDown(leftButton) && dragging_));
    if (mouse->type != MouseEvent::Type::down && !dropping) {
      dragging_ = false;
      return outcome(postMouse(*mouse));
    }
    if (dropping) {
      ServerHold hold(xcb);
      // Each step of a drag, and its drop, goes only over an allowed window: a drop lands in the
      // window under the point. Where another is, the button is let go where the pointer is, or
      // back where the drag began when a window came over the pointer meanwhile, so that nothing
      // stays pressed and nothing is dropped there.
      if (std::optional<Delivery> refused = elsewhere(dropReceiver(*connection_, x, y))) {
        dragging_ = false;
        if (std::optional<Point> pointer = pointerLocation();
            pointer && elsewhere(dropReceiver(*connection_, coordinate(pointer->x), coordinate(pointer->y)))) {
          xcb_test_fake_input(xcb, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection_->root(), dragOrigin_.first,
                              dragOrigin_.second, 0);
        }
        if (held_->buttonDown(leftButton)) held_->button(leftButton, false);
        sync();
        return *refused;
      }
      dragging_ = mouse->type == MouseEvent::Type::dragged;
      return outcome(postMouse(*mouse));
    }
    // A press in an allowed window without the focus is tried again once the window manager has
    // focused that window, as it would on a person's click.
    for (bool focusAsked = false;; focusAsked = true) {
      xcb_window_t unfocused = XCB_NONE;
      std::vector<xcb_window_t> underPointer;
      {
        ServerHold hold(xcb);
        // The press lands wherever the pointer is: put it there first.
        xcb_test_fake_input(xcb, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection_->root(), x, y, 0);
        underPointer = windowsUnderPointer(*connection_);
        if (std::optional<Delivery> refused = elsewhere(pointerReceiver(*connection_, underPointer))) return *refused;
        dragging_ = false;
        dragOrigin_ = {x, y};
        const uint8_t button = mouse->button == MouseButton::left ? leftButton : rightButton;
        const std::vector<xcb_window_t> path = pressPath(underPointer);
        if (std::optional<Delivery> refused = grabbedElsewhere(path, button)) return *refused;
        if (directPressDevice_ && !underPointer.empty()) {
          if (focusWithin(*connection_, underPointer)) {
            pressDirectly(xcb, *held_, *directPressDevice_, button, path);
            return outcome(true);
          }
          if (!focusAsked && receivers != nullptr) unfocused = clientWindowAmong(*connection_, underPointer);
        }
        // A window that does not take the focus gets the press the usual way, through the window
        // manager's grab; then it can land in a window mapped at the point just after the check.
        // Only the root's grabs are passed then: the window manager's are below it.
        if (unfocused == XCB_NONE) {
          if (!directPressDevice_) return outcome(postMouse(*mouse));
          pressDirectly(xcb, *held_, *directPressDevice_, button, {connection_->root()});
          return outcome(true);
        }
      }
      awaitFocus(unfocused, underPointer);
    }
  }
  if (const auto* scroll = std::get_if<ScrollEvent>(&event)) {
    ServerHold hold(xcb);
    const std::vector<xcb_window_t> underPointer = windowsUnderPointer(*connection_);
    if (std::optional<Delivery> refused = elsewhere(pointerReceiver(*connection_, underPointer))) return *refused;
    const std::vector<WheelClicks> clicks = wheelClicks(*scroll);
    const std::vector<xcb_window_t> path = pressPath(underPointer);
    for (const WheelClicks& wheel : clicks) {
      if (std::optional<Delivery> refused = grabbedElsewhere(path, wheel.button)) return *refused;
    }
    for (const WheelClicks& wheel : clicks) clickButton(wheel.button, wheel.count, path);
    sync();
    return outcome(true);
  }
  if (!keyboard_) return notCreated;
  const auto& key = std::get<KeyEvent>(event);
  const KeyGate gate = [&](std::span<const KeyDown> keys) -> std::optional<Delivery> {
    if (receivers == nullptr) return std::nullopt;
    if (std::optional<Delivery> refused = elsewhere(keyboardReceiver(*connection_))) return refused;
    // A key another client grabbed (a window manager's shortcut, a hotkey tool's key) goes to it.
    if (keyGrabbedElsewhere(*connection_, keyPath(*connection_), keys)) {
      return Delivery{Delivery::Outcome::elsewhere, passiveGrabHolder(*connection_)};
    }
    return std::nullopt;
  };
  // The whole text goes with the key-down; its key-up has nothing left to do.
  if (key.text) return key.down ? keyboard_->type(*key.text, gate) : outcome(true);
  return keyboard_->press(key.down, key.keyCode, key.flags, gate);
}

void X11Input::awaitFocus(xcb_window_t client, const std::vector<xcb_window_t>& windows) {
  requestActivation(*connection_, client);
  for (int poll = 0; poll < focusPolls && !focusWithin(*connection_, windows); ++poll) {
    std::this_thread::sleep_for(focusPollInterval);
  }
}

bool X11Input::awaitHandled(double seconds) {
  return keyboard_ && keyboard_->awaitReader(std::chrono::milliseconds(std::lround(seconds * 1000)));
}

void X11Input::releaseAll() {
  if (connection_ == nullptr || released_.exchange(true)) return;
  if (keyboard_) keyboard_->releaseAll();
  if (!xtest_) return;
  std::lock_guard guard(pointerLock_);
  held_->releaseAll();
  sync();
}

void X11Input::sync() {
  // The server has handled the events before the caller goes on.
  if (!roundTrip(connection_->xcb())) connection_->checkAlive();
}

bool X11Input::postMouse(const MouseEvent& event) {
  xcb_connection_t* xcb = connection_->xcb();
  // Button events happen where the pointer is, so every event first puts it at its position.
  // X11 has no click count: applications count clicks by time and place themselves.
  xcb_test_fake_input(xcb, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection_->root(), coordinate(event.position.x),
                      coordinate(event.position.y), 0);
  if (event.type == MouseEvent::Type::down || event.type == MouseEvent::Type::up) {
    held_->button(event.button == MouseButton::left ? leftButton : rightButton, event.type == MouseEvent::Type::down);
  }
  sync();
  return true;
}

void X11Input::clickButton(uint8_t button, int32_t count, const std::vector<xcb_window_t>& path) {
  xcb_connection_t* xcb = connection_->xcb();
  for (int32_t i = 0; i < count; ++i) {
    if (directPressDevice_) {
      pressDirectly(xcb, *held_, *directPressDevice_, button, path);
    } else {
      held_->button(button, true);
    }
    held_->button(button, false);
  }
}

std::vector<xcb_window_t> X11Input::pressPath(const std::vector<xcb_window_t>& underPointer) const {
  std::vector<xcb_window_t> path{connection_->root()};
  path.insert(path.end(), underPointer.begin(), underPointer.end());
  return path;
}

std::vector<X11Input::WheelClicks> X11Input::wheelClicks(const ScrollEvent& event) {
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
  std::vector<WheelClicks> clicks;
  if (vertical != 0) clicks.push_back({event.wheel1 > 0 ? wheelUp : wheelDown, vertical});
  if (horizontal != 0) clicks.push_back({event.wheel2 > 0 ? wheelLeft : wheelRight, horizontal});
  return clicks;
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
  // grabs the keyboard, so a grab held by another client stands for it; a menu grabs it too, but
  // shows its pop-up. The probe grabs the focus window itself, so the focus does not move: the
  // person's window sees no focus-out and focus-in for it.
  if (connection_ == nullptr) return false;
  ServerHold hold(connection_->xcb());
  return keyboardHeldWithoutPopup(*connection_);
}

std::optional<std::string> X11Input::keyCharacter(uint16_t keyCode) {
  if (!keyboard_) return std::nullopt;
  return keyboard_->keyCharacter(keyCode);
}

}  // namespace quorl
