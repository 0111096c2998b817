// The virtual pointer and keyboard in the private sway session: a click lands where it is sent
// and text arrives exactly, as the probe window itself reports.

#include <gtest/gtest.h>

#include "../fixtures/typing_probe.h"
#include "platform/wayland/base/wayland_connection.h"
#include "platform/wayland/compositor/sway_compositor.h"
#include "platform/wayland/input/virtual_keyboard.h"
#include "platform/wayland/input/virtual_pointer.h"
#include "text/utf8.h"

namespace quorl {
namespace {

class VirtualDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(connection && sway);
    ASSERT_TRUE(pointer);
    ASSERT_TRUE(keyboard);
    for (const SwayWindow& window : sway->windows()) {
      if (window.pid == probe.pid()) origin = Point{window.content.x, window.content.y};
    }
    ASSERT_TRUE(origin);
    layout = sway->displays().at(0).bounds;
  }

  // A point of the probe's surface on the desktop.
  Point onScreen(Point inWindow) const { return {origin->x + inWindow.x, origin->y + inWindow.y}; }

  bool click(Point inWindow) {
    return pointer->moveTo(onScreen(inWindow), layout) && pointer->button(false, true) && pointer->button(false, false);
  }

  std::unique_ptr<WaylandConnection> connection = WaylandConnection::open();
  std::unique_ptr<SwayCompositor> sway = SwayCompositor::open();
  std::unique_ptr<VirtualPointer> pointer = connection ? VirtualPointer::create(*connection) : nullptr;
  std::unique_ptr<VirtualKeyboard> keyboard = connection ? VirtualKeyboard::create(*connection) : nullptr;
  TypingProbe probe;
  std::optional<Point> origin;
  Rect layout;
};

TEST_F(VirtualDevices, ClickLandsWhereSentAndTextArrivesExactly) {
  const Point box = TypingProbe::center(probe.box);
  ASSERT_TRUE(click(box));
  const std::optional<JSON> press = probe.waitFor([](const JSON& line) { return line.find("button") != nullptr; });
  ASSERT_TRUE(press);
  EXPECT_EQ(press->find("button")->asInt(), 1);
  EXPECT_NEAR(*press->find("x")->asDouble(), box.x, 1);
  EXPECT_NEAR(*press->find("y")->asDouble(), box.y, 1);

  ASSERT_TRUE(click(TypingProbe::center(probe.entry)));
  const std::string text = "Héllo, wörld ✓ 😀 日本 \"quoted\" <tag> & 100%";
  ASSERT_TRUE(keyboard->type(text));
  EXPECT_EQ(probe.waitForText(text), text);
}

TEST_F(VirtualDevices, TextLongerThanOneKeymapArrivesWhole) {
  ASSERT_TRUE(click(TypingProbe::center(probe.entry)));
  std::string text;
  for (char32_t c = 0x4E00; c < 0x4E00 + 260; ++c) appendScalar(text, c);
  text += "abc";
  ASSERT_TRUE(keyboard->type(text));
  EXPECT_EQ(probe.waitForText(text, 20), text);
}

TEST_F(VirtualDevices, WheelScrollsTheListUnderThePointerDownAndRight) {
  ASSERT_TRUE(pointer->moveTo(onScreen(TypingProbe::center(probe.list)), layout));
  ASSERT_TRUE(pointer->scroll(3, 0));
  EXPECT_TRUE(probe.waitFor([](const JSON& line) { return line.find("vscroll") && *line.find("vscroll")->asDouble() > 0; }));
  ASSERT_TRUE(pointer->scroll(0, 3));
  EXPECT_TRUE(probe.waitFor([](const JSON& line) { return line.find("hscroll") && *line.find("hscroll")->asDouble() > 0; }));
  ASSERT_TRUE(pointer->scroll(-1, 0));
  const double top = probe.settledValue("vscroll");
  EXPECT_GT(top, 0);
  ASSERT_TRUE(pointer->scroll(-10, 0));
  EXPECT_TRUE(probe.waitFor([](const JSON& line) { return line.find("vscroll") && *line.find("vscroll")->asDouble() == 0; }));
}

}  // namespace
}  // namespace quorl
