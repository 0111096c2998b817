#pragma once

// Input on an X11 desktop: pointer, wheel and keys through XTest, the layout through XKB, the
// idle time from the screensaver extension.

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/x11/xkb_keyboard.h"

namespace quorl {

class XConnection;

class X11Input final : public Input {
 public:
  // Without a connection (no X server) nothing can be posted and every read answers absent,
  // zero or false.
  explicit X11Input(XConnection* connection);

  bool post(const InputEvent& event) override;
  std::optional<Point> pointerLocation() override;
  double secondsSinceLastInput() override;
  bool secureInputOn() override;
  std::optional<std::string> keyCharacter(uint16_t keyCode) override;

 private:
  bool postMouse(const MouseEvent& event);
  bool postScroll(const ScrollEvent& event);
  bool postKey(const KeyEvent& event);
  // Presses and releases a pointer button `count` times.
  void clickButton(uint8_t button, int32_t count);
  void sync();

  XConnection* connection_;
  bool xtest_ = false;
  bool screensaver_ = false;
  std::unique_ptr<XkbKeyboard> keyboard_;
};

}  // namespace quorl
