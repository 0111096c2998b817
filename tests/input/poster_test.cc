#include "input/poster.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "protocol/helper_error.h"

namespace quorl {
namespace {

// A desktop of one empty window over the whole display, on a fake clock: posting has no effect
// beyond the log, and every pause shows in the log as "sleep Nms".
struct PosterTest : ::testing::Test {
  SimDesktop desktop{
      Scene::parse(JSON::object(
          {{"displays", JSON::array({JSON::object({{"id", 1}, {"frame", JSON::array({0, 0, 1000, 800})}})})},
           {"apps", JSON::array({JSON::object({{"bundleId", "com.example.Canvas"}, {"pid", 700}})})},
           {"windows", JSON::array({JSON::object({{"id", "canvas"},
                                                  {"app", "com.example.Canvas"},
                                                  {"bounds", JSON::array({0, 0, 1000, 800})}})})},
           {"front", "com.example.Canvas"}})),
      ClockMode::fake};
  Poster poster{desktop, desktop};
  // The input is for the canvas's process.
  const Receivers canvas{700};

  std::vector<std::string> log() { return desktop.log(); }
};

using Log = std::vector<std::string>;

TEST_F(PosterTest, ClickPostsMoveThenOneOrTwoPressesWithClickStates) {
  struct Case {
    bool right;
    int64_t count;
    Log expected;
  };
  const Log single = {"mouse moved 10,20",         "sleep 40ms", "mouse down left 10,20 click 1", "sleep 15ms",
                      "mouse up left 10,20 click 1", "sleep 15ms", "sleep 30ms"};
  Log twice = single;
  for (const char* line : {"mouse down left 10,20 click 2", "sleep 15ms", "mouse up left 10,20 click 2",
                           "sleep 15ms", "sleep 30ms"})
    twice.push_back(line);
  const Case cases[] = {
      {false, 1, single},
      {false, 0, single},
      {false, -1, single},
      {false, 2, twice},
      {false, 7, twice},
      {true, 1,
       {"mouse moved 10,20", "sleep 40ms", "mouse down right 10,20 click 1", "sleep 15ms",
        "mouse up right 10,20 click 1", "sleep 15ms", "sleep 30ms"}},
  };
  for (const auto& c : cases) {
    desktop.clearLog();
    Poster fresh(desktop, desktop);
    fresh.click({10, 20}, c.right, c.count, canvas);
    EXPECT_EQ(log(), c.expected) << "right " << c.right << " count " << c.count;
    EXPECT_EQ(fresh.lastPointer(), (Point{10, 20}));
    // The last post is the final up event, 45 ms of pauses before the end.
    ASSERT_TRUE(fresh.lastPost().has_value());
    EXPECT_NEAR(*fresh.lastPost(), desktop.now() - 0.045, 1e-9);
  }
}

TEST_F(PosterTest, EventsThatCannotBeCreatedAreSkippedButThePointerIsRemembered) {
  desktop.failEvents(true);
  poster.click({5, 6}, false, 1, canvas);
  EXPECT_EQ(poster.lastPointer(), (Point{5, 6}));
  EXPECT_FALSE(poster.lastPost().has_value());
  EXPECT_EQ(log(), (Log{"sleep 40ms", "sleep 15ms", "sleep 15ms", "sleep 30ms"}));
}

TEST_F(PosterTest, DragMovesPressesDragsFifteenStepsAndReleases) {
  Cancellation cancel;
  poster.drag({0, 0}, {150, 30}, cancel, canvas);
  const Log entries = log();
  ASSERT_EQ(entries.size(), 3u + 15u * 2u + 1u);
  EXPECT_EQ(entries[0], "mouse moved 0,0");
  EXPECT_EQ(entries[1], "sleep 40ms");
  EXPECT_EQ(entries[2], "mouse down left 0,0");
  EXPECT_EQ(entries[3], "mouse dragged 10,2");
  EXPECT_EQ(entries[4], "sleep 16ms");
  EXPECT_EQ(entries[31], "mouse dragged 150,30");
  EXPECT_EQ(entries.back(), "mouse up left 150,30");
  EXPECT_EQ(poster.lastPointer(), (Point{150, 30}));
}

// Cancels the request when the desktop has logged `afterDrags` dragged events.
struct CancelAfterDrags : Input {
  CancelAfterDrags(SimDesktop& desktop, Cancellation& cancel, int afterDrags)
      : desktop(desktop), cancel(cancel), remaining(afterDrags) {}
  bool post(const InputEvent& event) override { return postFor(event, {700}).outcome == Delivery::Outcome::posted; }
  Delivery postFor(const InputEvent& event, const Receivers& receivers) override {
    const Delivery delivery = desktop.postFor(event, receivers);
    const auto* mouse = std::get_if<MouseEvent>(&event);
    if (mouse && mouse->type == MouseEvent::Type::down && remaining == 0) cancel.cancel();
    if (mouse && mouse->type == MouseEvent::Type::dragged && --remaining == 0) cancel.cancel();
    return delivery;
  }
  bool awaitHandled(double seconds) override { return desktop.awaitHandled(seconds); }
  void releaseAll() override { desktop.releaseAll(); }
  std::optional<Point> pointerLocation() override { return desktop.pointerLocation(); }
  double secondsSinceLastInput() override { return desktop.secondsSinceLastInput(); }
  bool secureInputOn() override { return desktop.secureInputOn(); }
  std::optional<std::string> keyCharacter(uint16_t code) override { return desktop.keyCharacter(code); }

  SimDesktop& desktop;
  Cancellation& cancel;
  int remaining;
};

TEST_F(PosterTest, CancelledDragReleasesTheButtonWhereItGotTo) {
  struct Case {
    int afterDrags;
    std::string release;
    Point pointer;
  };
  for (const Case& c : {Case{0, "mouse up left 0,0", {0, 0}}, Case{5, "mouse up left 50,10", {50, 10}}}) {
    desktop.clearLog();
    Cancellation cancel;
    CancelAfterDrags input(desktop, cancel, c.afterDrags);
    Poster fresh(input, desktop);
    try {
      fresh.drag({0, 0}, {150, 30}, cancel, canvas);
      ADD_FAILURE() << "drag was not cancelled";
    } catch (const HelperError& error) {
      EXPECT_EQ(error.code, HelperError::Code::cancelled);
    }
    EXPECT_EQ(log().back(), c.release) << c.afterDrags;
    EXPECT_EQ(fresh.lastPointer(), c.pointer);
  }
}

TEST_F(PosterTest, KeySetsTheSameFlagsOnDownAndUp) {
  poster.key(KeyStroke{.keyCode = 17, .flags = 0x120000}, canvas);
  EXPECT_EQ(log(), (Log{"key down 17 flags 0x120000", "key up 17 flags 0x120000", "sleep 20ms"}));
}

TEST_F(PosterTest, MovePostsOnlyWhenThePointerIsElsewhere) {
  poster.move({3, 4});
  poster.move({3, 4});
  poster.forgetPointer();
  poster.move({3, 4});
  EXPECT_EQ(log(), (Log{"mouse moved 3,4", "mouse moved 3,4"}));
}

TEST_F(PosterTest, ScrollPostsChunksWithTheSign) {
  struct Case {
    int64_t amount;
    bool lines;
    bool vertical;
    int sign;
    Log scrolls;
  };
  const Case cases[] = {
      {0, false, true, 1, {}},
      {450, false, true, 1, {"scroll pixel 200,0", "scroll pixel 200,0", "scroll pixel 50,0"}},
      {25, true, true, -1, {"scroll line -10,0", "scroll line -10,0", "scroll line -5,0"}},
      {3, true, false, -1, {"scroll line 0,-3"}},
  };
  for (const auto& c : cases) {
    desktop.clearLog();
    Cancellation cancel;
    poster.scroll(c.amount, c.lines, c.vertical, c.sign, cancel, canvas);
    Log scrolls;
    for (const auto& line : log()) {
      if (line.starts_with("scroll")) scrolls.push_back(line.substr(0, line.find(" at ")));
      else EXPECT_EQ(line, "sleep 20ms");
    }
    EXPECT_EQ(scrolls, c.scrolls) << c.amount;
  }
}

TEST_F(PosterTest, CancelledScrollPostsNothingMore) {
  Cancellation cancel;
  cancel.cancel();
  EXPECT_THROW(poster.scroll(100, true, true, 1, cancel, canvas), HelperError);
  EXPECT_TRUE(log().empty());
}

TEST_F(PosterTest, TypeSendsTheWholeChunkAsOneEventPair) {
  poster.type("hi \xF0\x9F\x98\x80", canvas);
  EXPECT_EQ(log(), (Log{"key down 0 flags 0x0 text \"hi \xF0\x9F\x98\x80\"", "key up 0 flags 0x0 text \"hi \xF0\x9F\x98\x80\"",
                        "sleep 8ms"}));
}

TEST_F(PosterTest, UsLayoutMapsCharactersToTheLowestKeyCode) {
  const KeyCodeMap map = currentLayoutKeyCodes(desktop);
  EXPECT_EQ(map.at("a"), 0);
  EXPECT_EQ(map.at("1"), 18);
  EXPECT_EQ(map.at("="), 24);
  for (const char* absent : {" ", "\r", "\t", "\x1b"}) EXPECT_FALSE(map.contains(absent)) << absent;
}

}  // namespace
}  // namespace quorl

namespace quorl {
namespace {

TEST_F(PosterTest, InputForAnotherProcessIsHeldBackAndNothingStaysPressed) {
  const Receivers someoneElse{701};
  EXPECT_THROW(poster.click({5, 6}, false, 1, someoneElse), WentElsewhere);
  EXPECT_THROW(poster.key(KeyStroke{.keyCode = 17, .flags = 0}, someoneElse), WentElsewhere);
  EXPECT_THROW(poster.type("hi", someoneElse), WentElsewhere);
  const Log events = desktop.log();
  EXPECT_EQ(std::count(events.begin(), events.end(), "held back: pid 700"), 3);
  for (const std::string& line : events) EXPECT_EQ(line.find("down"), std::string::npos) << line;
}

}  // namespace
}  // namespace quorl
