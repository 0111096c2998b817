// Typing that stops when the focus moves, in the private sway session: another window activated
// half-way gets nothing (or, at most, the one piece said to be uncertain), and the answer says
// how much arrived.

#include "platform/wayland/input/guarded_typing.h"

#include <gtest/gtest.h>

#include <thread>

#include "../fixtures/typing_probe.h"
#include "platform/wayland/base/wayland_connection.h"
#include "platform/wayland/compositor/sway_compositor.h"
#include "platform/wayland/input/virtual_keyboard.h"
#include "platform/wayland/input/virtual_pointer.h"

namespace quorl {
namespace {

std::optional<SwayWindow> windowOf(SwayCompositor& sway, pid_t pid) {
  for (const SwayWindow& window : sway.windows()) {
    if (window.pid == pid) return window;
  }
  return std::nullopt;
}

TEST(GuardedTyping, StopsWhenAnotherWindowTakesTheFocus) {
  std::unique_ptr<WaylandConnection> connection = WaylandConnection::open();
  std::unique_ptr<SwayCompositor> sway = SwayCompositor::open();
  std::unique_ptr<SwayFocusWatch> watch = SwayFocusWatch::open();
  ASSERT_TRUE(connection && sway && watch);
  std::unique_ptr<VirtualPointer> pointer = VirtualPointer::create(*connection);
  std::unique_ptr<VirtualKeyboard> keyboard = VirtualKeyboard::create(*connection);
  ASSERT_TRUE(pointer && keyboard);
  TypingProbe thief;
  TypingProbe target;
  const std::optional<SwayWindow> targetWindow = windowOf(*sway, target.pid());
  const std::optional<SwayWindow> thiefWindow = windowOf(*sway, thief.pid());
  ASSERT_TRUE(targetWindow && thiefWindow);
  const Point entry = TypingProbe::center(target.entry);
  ASSERT_TRUE(pointer->moveTo({targetWindow->content.x + entry.x, targetWindow->content.y + entry.y},
                              sway->displays().at(0).bounds));
  ASSERT_TRUE(pointer->button(false, true) && pointer->button(false, false));

  std::vector<std::string> pieces;
  std::string all;
  for (int i = 0; i < 300; ++i) {
    pieces.push_back(std::string(1, static_cast<char>('a' + i % 26)));
    all += pieces.back();
  }
  // Another window is activated once the target holds a part of the text.
  std::thread theft([&] {
    target.waitFor([](const JSON& line) { return line.find("text") && line.find("text")->asString()->size() >= 40; }, 30);
    std::unique_ptr<SwayCompositor> other = SwayCompositor::open();
    other->focus(thiefWindow->conId);
  });
  const GuardedTyping outcome = typeIntoWindow(*keyboard, *sway, *watch, targetWindow->conId, pieces);
  theft.join();

  EXPECT_TRUE(outcome.stopped);
  EXPECT_GE(outcome.arrived, 40u);
  EXPECT_LT(outcome.arrived, pieces.size());
  EXPECT_EQ(outcome.focus, thiefWindow->conId);
  const std::string arrived = all.substr(0, outcome.arrived);
  const std::string uncertain = outcome.lastUncertain ? pieces[outcome.arrived] : "";
  const std::string targetText = target.waitForText(arrived + uncertain, 5);
  const std::string thiefText = thief.waitForText(uncertain, 1);
  // The window that took the focus gets nothing but, at most, the piece said to be uncertain, and
  // that piece reached one window or the other.
  EXPECT_TRUE((targetText == arrived + uncertain && thiefText.empty()) || (targetText == arrived && thiefText == uncertain))
      << "target: " << targetText << ", other: " << thiefText;
}

}  // namespace
}  // namespace quorl
