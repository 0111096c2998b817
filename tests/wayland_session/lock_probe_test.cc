// The lock check in the private sway session: swaylock holding the screen reads as locked, its
// end as unlocked, and checking while unlocked leaves the focus where it was (the probe alone
// would not).

#include "platform/wayland/session/lock_probe.h"

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../fixtures/color_window.h"
#include "../fixtures/programs.h"
#include "../fixtures/wayland_app.h"

namespace quorl {
namespace {

// Checks until the answer is `wanted` or `seconds` pass; the last answer.
std::optional<bool> lockedUntil(SwayCompositor& sway, std::optional<bool> wanted, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::optional<bool> answer = screenLocked(sway);
  while (answer != wanted && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    answer = screenLocked(sway);
  }
  return answer;
}

TEST(LockCheck, SwaylockReadsAsLockedUntilItEndsAndTheFocusStays) {
  std::unique_ptr<SwayCompositor> sway = SwayCompositor::open();
  ASSERT_TRUE(sway);
  {
    // Nothing has the focus: the probe decides, and nothing holds the inhibitor.
    EXPECT_EQ(screenLocked(*sway), false);
  }
  const WaylandApp window(colorWindow({"--title", "focused"}));
  EXPECT_EQ(screenLocked(*sway), false);
  EXPECT_EQ(screenLocked(*sway), false);
  EXPECT_EQ(sway->focusedWindow().value_or(SwayWindow{}).pid, window.pid());

  const pid_t locker = startProgram({"swaylock", "--color", "000000"});
  ASSERT_GT(locker, 0);
  EXPECT_EQ(lockedUntil(*sway, true, 20), true);
  EXPECT_EQ(sway->seatFocus(), 0);
  kill(locker, SIGTERM);
  waitpid(locker, nullptr, 0);
  EXPECT_EQ(lockedUntil(*sway, false, 10), false);
}

TEST(LockCheck, TheProbeAloneTakesTheFocusAway) {
  const WaylandApp window(colorWindow({"--title", "focused"}));
  std::unique_ptr<SwayCompositor> sway = SwayCompositor::open();
  ASSERT_TRUE(sway && sway->focusedWindow());
  EXPECT_EQ(inputInhibitedByAnother(), false);
  EXPECT_FALSE(sway->focusedWindow());
}

}  // namespace
}  // namespace quorl
