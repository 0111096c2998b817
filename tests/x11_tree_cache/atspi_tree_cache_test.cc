// Trees kept between reads against reads by a port that has kept nothing: after each kind of real
// change the kept read equals the fresh one, element for element; a stopped application, a
// restarted registry and a restarted accessibility bus are read afresh.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../fixtures/accessibility_bus.h"
#include "../fixtures/changing_app.h"
#include "../fixtures/no_running_applications.h"
#include "../x11_accessibility/atspi_support.h"
#include "accessibility/ax_reader.h"
#include "accessibility/outline.h"
#include "protocol/cancellation.h"

namespace quorl {
namespace {

constexpr OutlineCaps caps{.maxDepth = 40, .maxNodes = 4000, .maxChars = 1000000};

struct Read {
  std::string outline;
  std::vector<Element> elements;
};

// A read of the application's window as the read command makes it: the outline and the elements
// behind its refs, in ref order.
Read readWindow(AtspiAccessibility& accessibility, pid_t pid) {
  NoRunningApplications workspace;
  AXReader reader(accessibility, workspace);
  Element window = reader.window(pid);
  if (!window) return {};
  AXNode root = reader.tree(window, caps, Cancellation());
  Outline outline = renderOutline(root, "Changing Fixture", caps);
  reader.adopt(outline.refs);
  Read read{outline.text, {}};
  for (const auto& [ref, handle] : outline.refs) read.elements.push_back(reader.element(ref));
  return read;
}

// A read by a port that has kept nothing.
std::string freshOutline(pid_t pid) {
  AtspiFixture fresh;
  return readWindow(fresh.accessibility, pid).outline;
}

// The outline once it has stopped changing: two fresh reads a moment apart agree.
std::string settledOutline(pid_t pid) {
  std::string last = freshOutline(pid);
  for (int attempt = 0; attempt < 40; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::string now = freshOutline(pid);
    if (now == last) return now;
    last = std::move(now);
  }
  ADD_FAILURE() << "the window kept changing";
  return last;
}

class KeptTrees : public ::testing::Test {
 protected:
  // The port listens from the start, as the process does.
  void SetUp() override { ASSERT_TRUE(port.accessibility.isTrusted()); }

  // Reads twice with the kept port and once afresh; both kept reads must equal the fresh one, and
  // the second one must have come from the kept tree.
  void expectKeptEqualsFresh(const std::string& step) {
    const std::string settled = settledOutline(app.pid());
    const Read kept = readWindow(port.accessibility, app.pid());
    EXPECT_EQ(kept.outline, settled) << step;
    const uint64_t served = port.accessibility.treeReadsFromCache();
    const Read again = readWindow(port.accessibility, app.pid());
    EXPECT_EQ(port.accessibility.treeReadsFromCache(), served + 1) << step << ": the unchanged window was read again";
    EXPECT_EQ(again.outline, freshOutline(app.pid())) << step;
    // Every ref of the kept read stands for the element the first read found.
    ASSERT_EQ(again.elements.size(), kept.elements.size()) << step;
    for (size_t i = 0; i < kept.elements.size(); ++i) EXPECT_EQ(again.elements[i], kept.elements[i]) << step;
  }

  ChangingApp app;
  AtspiFixture port;
};

TEST_F(KeptTrees, AfterEveryKindOfChangeTheKeptReadEqualsAFreshOne) {
  // Trees are kept only of an application that has said something since the port listens.
  app.command("rename Tick 1");
  expectKeptEqualsFresh("first read");

  struct Change {
    std::string name;
    std::function<void()> make;
    // A move leaves the outline as it was.
    bool changesOutline;
  };
  const std::vector<Change> changes{
      {"typing into the entry", [&] { app.command("type abc"); }, true},
      {"toggling the check box",
       [&] {
         Element window = port.window(app.pid());
         Element check = port.find(window, "AXCheckBox", "Remember me");
         ASSERT_TRUE(check);
         ASSERT_TRUE(port.accessibility.performAction(check, "AXPress"));
       },
       true},
      {"renaming the label", [&] { app.command("rename Tick 2"); }, true},
      {"scrolling the list", [&] { app.command("scroll"); }, true},
      {"moving the window", [&] { app.command("move 300 120"); }, false},
      {"opening a dialog", [&] { app.command("dialog"); }, true},
  };
  for (const Change& change : changes) {
    const std::string before = readWindow(port.accessibility, app.pid()).outline;
    change.make();
    if (change.changesOutline) {
      bool changed = false;
      for (int attempt = 0; attempt < 40 && !changed; ++attempt) {
        changed = freshOutline(app.pid()) != before;
        if (!changed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      ASSERT_TRUE(changed) << change.name << " changed nothing";
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // The first read after the change is made by the port that kept the tree from before it.
    const std::string kept = readWindow(port.accessibility, app.pid()).outline;
    EXPECT_EQ(kept, freshOutline(app.pid())) << change.name;
    if (change.changesOutline) {
      EXPECT_NE(kept, before) << change.name;
    }
    expectKeptEqualsFresh(change.name);
  }
}

TEST_F(KeptTrees, AStoppedApplicationIsReadAfresh) {
  app.command("rename Tick 1");
  expectKeptEqualsFresh("before stopping");
  const std::string running = readWindow(port.accessibility, app.pid()).outline;
  const uint64_t served = port.accessibility.treeReadsFromCache();
  ASSERT_EQ(kill(app.pid(), SIGSTOP), 0);
  const std::string stopped = readWindow(port.accessibility, app.pid()).outline;
  EXPECT_EQ(port.accessibility.treeReadsFromCache(), served);
  EXPECT_EQ(stopped.find("Remember me"), std::string::npos) << stopped;
  ASSERT_EQ(kill(app.pid(), SIGCONT), 0);
  app.command("rename Tick 2");
  expectKeptEqualsFresh("after continuing");
  EXPECT_NE(readWindow(port.accessibility, app.pid()).outline, running);
}

TEST_F(KeptTrees, AfterTheRegistryRestartsNothingKeptIsServed) {
  app.command("rename Tick 1");
  expectKeptEqualsFresh("before the registry restarts");
  AccessibilityBus::restartRegistry();
  // The new registry does not know what the application would tell, so nothing it did not tell
  // may be taken as unchanged.
  const uint64_t served = port.accessibility.treeReadsFromCache();
  EXPECT_EQ(readWindow(port.accessibility, app.pid()).outline, settledOutline(app.pid()));
  EXPECT_EQ(port.accessibility.treeReadsFromCache(), served);
  // Our listeners are registered with the new registry: once the application tells of a change
  // again, its reads are kept as before.
  app.command("rename Tick 2");
  expectKeptEqualsFresh("after the registry restarted");
}

// Last: it replaces the session's accessibility bus.
TEST(KeptTreesOnANewBus, AfterTheBusRestartsNothingKeptIsServed) {
  AtspiFixture port;
  ASSERT_TRUE(port.accessibility.isTrusted());
  Read first;
  {
    ChangingApp old;
    old.command("rename First");
    settledOutline(old.pid());
    readWindow(port.accessibility, old.pid());
    first = readWindow(port.accessibility, old.pid());
    ASSERT_EQ(port.accessibility.treeReadsFromCache(), 1u) << first.outline;
    AccessibilityBus::current().replaced();
  }
  const uint64_t served = port.accessibility.treeReadsFromCache();
  // An application started now is on the new bus, and may have the names and object paths the old
  // one had.
  ASSERT_TRUE(port.accessibility.isTrusted());
  ChangingApp next;
  next.command("rename Second");
  const std::string settled = settledOutline(next.pid());
  const Read read = readWindow(port.accessibility, next.pid());
  EXPECT_EQ(read.outline, settled);
  EXPECT_NE(read.outline.find("Second"), std::string::npos) << read.outline;
  EXPECT_EQ(port.accessibility.treeReadsFromCache(), served);
  // Nothing read on the old bus stands for anything on the new one.
  for (const Element& element : first.elements) {
    EXPECT_FALSE(port.accessibility.attribute(element, "AXRole"));
  }
  EXPECT_EQ(readWindow(port.accessibility, next.pid()).outline, freshOutline(next.pid()));
  EXPECT_EQ(port.accessibility.treeReadsFromCache(), served + 1);
}

}  // namespace
}  // namespace quorl
