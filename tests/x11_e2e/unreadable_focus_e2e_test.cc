// A focus that cannot be read is no way in: an application that does not answer with its password
// field focused, an accessibility bus that is gone, and a bus restarted under the process, whose
// unique names come back on other applications.

#include <gio/gio.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../fixtures/accessibility_bus.h"
#include "../fixtures/launched_app.h"
#include "../fixtures/programs.h"
#include "desktop.h"

namespace quorl {
namespace {

JSON with(JSON params, const std::string& key, JSON value) {
  params.set(key, std::move(value));
  return params;
}

JSON allowFixture(JSON params = JSON::object()) { return Desktop::allowing(fixtureId, std::move(params)); }

// The characters in the fixture's password field, as pyatspi counts them.
std::optional<std::string> passwordLength(pid_t pid) {
  std::optional<std::string> count =
      programOutput({"/usr/bin/python3", QUORL_SOURCE_DIR "/tests/fixtures/x11/atspi_truth.py", "chars",
                     std::to_string(pid), "password text", "Password"});
  if (count) count->erase(count->find_last_not_of('\n') + 1);
  return count;
}

// The fixture with its password field focused through the binary.
class FocusedPassword : public ::testing::Test {
 protected:
  void focusPassword() {
    const std::string outline = desktop.outlineWith(fixtureId, "Remember me");
    const int64_t password = refOf(outline, R"(- password field "Password" \[ref=\d+\].*)");
    desktop.result("click", allowFixture(with(JSON::object(), "ref", password)));
    for (int attempt = 0; attempt < 40; ++attempt) {
      const JSON focused = desktop.result("inspect_focused");
      if (focused.find("secure")->write() == "true") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FAIL() << "the password field never took the focus";
  }

  JSON type(const std::string& text) { return desktop.ask("type", allowFixture(with(JSON::object(), "text", text))); }
  JSON key(const std::string& combo) { return desktop.ask("key", allowFixture(with(JSON::object(), "key", combo))); }
  bool accessibilityOn() {
    return desktop.result("facts").find("permissions")->find("accessibility")->write() == "true";
  }
  bool waitForAccessibility() {
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (accessibilityOn()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  LaunchedApp fixture{fixtureApp()};
  Desktop desktop;
};

TEST_F(FocusedPassword, AHungApplicationTakesNoKeysAndNoText) {
  focusPassword();
  ASSERT_EQ(passwordLength(fixture.pid()), "7");  // "hunter2"
  kill(fixture.pid(), SIGSTOP);
  const JSON typed = type("hunter2");
  EXPECT_EQ(errorOf(typed), "refused/secure_field") << typed.write();
  EXPECT_NE(typed.write().find("cannot be read"), std::string::npos) << typed.write();
  for (const char* combo : {"a", "return", "ctrl+v"}) EXPECT_EQ(errorOf(key(combo)), "refused/secure_field") << combo;
  kill(fixture.pid(), SIGCONT);
  // Nothing was queued for it while it was stopped.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(passwordLength(fixture.pid()), "7");
}

// The bus at a fixed address (as $AT_SPI_BUS_ADDRESS names it) goes away and comes back.
class PinnedBus : public FocusedPassword {
 protected:
  static void SetUpTestSuite() {
    bus_ = AccessibilityBus::current();
    setenv("AT_SPI_BUS_ADDRESS", bus_.address.c_str(), 1);
  }
  static void TearDownTestSuite() { unsetenv("AT_SPI_BUS_ADDRESS"); }
  static AccessibilityBus bus_;
};
AccessibilityBus PinnedBus::bus_;

TEST_F(PinnedBus, WhileTheBusIsGoneNothingIsTypedAndAccessibilityReadsOff) {
  focusPassword();
  EXPECT_TRUE(accessibilityOn());
  bus_.kill();
  EXPECT_FALSE(accessibilityOn());
  EXPECT_EQ(errorOf(type("hunter2")), "refused/permission_missing");
  EXPECT_EQ(errorOf(key("a")), "refused/permission_missing");

  // A bus at the same address again: the process connects to it. The fixture is not on it: its
  // focus cannot be read, so it still takes no text.
  const pid_t daemon = startProgram({"dbus-daemon", "--config-file=/usr/share/defaults/at-spi2/accessibility.conf",
                                     "--nofork", "--address=" + bus_.address});
  ASSERT_GT(daemon, 0);
  EXPECT_TRUE(waitForAccessibility());
  const JSON typed = type("hunter2");
  EXPECT_EQ(errorOf(typed), "refused/secure_field") << typed.write();
  kill(daemon, SIGKILL);
}

TEST_F(FocusedPassword, AfterTheBusRestartsNoOldNameOrElementStandsForAnotherApplication) {
  const std::string outline = desktop.outlineWith(fixtureId, "Remember me");
  const int64_t remember = refOf(outline, R"(- checkbox "Remember me" \[ref=\d+\].*)");
  focusPassword();
  AccessibilityBus::current().replaced();
  // Another application takes the names the old bus gave out first.
  EXPECT_TRUE(waitForAccessibility());
  LaunchedApp factory({"gtk3-widget-factory"});
  // Read in text mode, which leaves the refs of the last outline (the fixture's) as they are.
  bool shown = false;
  for (int attempt = 0; attempt < 40 && !shown; ++attempt) {
    shown = desktop.ask("read", Desktop::allowing(factoryId, JSON::object({{"mode", "text"}})))
                .write()
                .find("checkbutton") != std::string::npos;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ASSERT_TRUE(shown) << "the widget factory never appeared on the new bus";
  desktop.result("activate", JSON::object({{"bundleId", fixtureId}}));

  const JSON read = desktop.ask("read", allowFixture());
  EXPECT_EQ(read.write().find("checkbutton"), std::string::npos) << read.write();
  // The fixture is on no bus now: it reads as an application without a tree.
  EXPECT_EQ(errorOf(read), "failed") << read.write();
  EXPECT_NE(read.write().find("no accessibility tree"), std::string::npos) << read.write();
  const JSON inspected = desktop.ask("inspect", allowFixture(with(JSON::object(), "ref", remember)));
  EXPECT_EQ(errorOf(inspected), "stale_ref") << inspected.write();
  EXPECT_EQ(errorOf(type("hunter2")), "refused/secure_field");
}

}  // namespace
}  // namespace quorl
