#pragma once

// Input on an X11 desktop: pointer, wheel and keys through XTest, the layout through XKB, the
// idle time from the screensaver extension.

#include <xcb/xcb.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/input/held_input.h"
#include "platform/x11/input/xkb_keyboard.h"

namespace quorl {

class XConnection;

class X11Input final : public Input {
 public:
  // Without a connection (no X server) nothing can be posted and every read answers absent,
  // zero or false.
  explicit X11Input(XConnection* connection);

  bool post(const InputEvent& event) override;
  Delivery postFor(const InputEvent& event, const Receivers& receivers) override;
  bool awaitHandled(double seconds) override;
  void releaseAll() override;
  std::optional<Point> pointerLocation() override;
  double secondsSinceLastInput() override;
  bool secureInputOn() override;
  std::optional<std::string> keyCharacter(uint16_t keyCode) override;

 private:
  // Posts an event, checked against `receivers` unless null.
  Delivery deliver(const InputEvent& event, const Receivers* receivers);
  // Asks the window manager to focus and raise the client window, as it does on a person's
  // click, and waits a moment for the focus to come into `windows` (those at the point, from a
  // child of the root down), so that a press can go straight to it (see direct_press.h).
  void awaitFocus(xcb_window_t client, const std::vector<xcb_window_t>& windows);
  bool postMouse(const MouseEvent& event);
  // A wheel button and how many times to click it.
  struct WheelClicks {
    uint8_t button;
    int32_t count;
  };
  // The wheel clicks a scroll takes, vertical then horizontal ones.
  std::vector<WheelClicks> wheelClicks(const ScrollEvent& event);
  // Presses and releases a pointer button `count` times where the pointer is, passing the
  // passive grabs on `path` (see direct_press.h) when the server has XInput 2.
  void clickButton(uint8_t button, int32_t count, const std::vector<xcb_window_t>& path);
  // The windows whose passive grabs a press meets where the pointer is: the root, then
  // `underPointer` (from a child of the root down).
  std::vector<xcb_window_t> pressPath(const std::vector<xcb_window_t>& underPointer) const;
  void sync();

  XConnection* connection_;
  bool xtest_ = false;
  bool screensaver_ = false;
  std::unique_ptr<XkbKeyboard> keyboard_;
  // The pointer device for presses past other clients' passive grabs; absent without XInput 2.
  std::optional<uint16_t> directPressDevice_;
  // The keys and buttons this process holds down.
  std::unique_ptr<HeldInput> held_;
  // The left button went down and the pointer moved since: its release is a drop.
  bool dragging_ = false;
  // Where the last press went, checked: a drag stopped short is let go there.
  std::pair<int16_t, int16_t> dragOrigin_;
  // Serializes pointer posts with releaseAll, so that no press follows the release.
  std::mutex pointerLock_;
  // Set by releaseAll: nothing is posted any more.
  std::atomic<bool> released_ = false;
};

}  // namespace quorl
