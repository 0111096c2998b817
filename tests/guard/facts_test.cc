#include "guard/facts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorl {
namespace {

std::string member(const JSON& object, std::string_view key) {
  const JSON* value = object.find(key);
  return value ? value->write() : "absent";
}

TEST(Facts, BeforeAnyPostThePersonTimeIsTheIdleTime) {
  Facts facts;
  facts.hidIdleSec = 3.25;
  facts.pointer = Point{10, 10};
  JSON json = facts.json();
  EXPECT_EQ(member(json, "agentInputAgoSec"), "absent");
  EXPECT_EQ(member(json, "agentPointer"), "absent");
  EXPECT_EQ(member(json, "pointerMoved"), "false");
  EXPECT_EQ(member(json, "personInputAgoSec"), "3.25");
  EXPECT_EQ(member(json, "hidIdleSec"), "3.25");
}

TEST(Facts, PersonInputAgoSec) {
  const struct {
    double hidIdleSec;
    std::optional<double> agentInputAgoSec;
    std::optional<double> expected;
  } cases[] = {
      {1.5, std::nullopt, 1.5},  // never posted
      {0.01, 5, 0.01},           // input long after the last post
      {0.1, 0.3, std::nullopt},  // 0.1 is not below 0.3 - 0.25
      {0.25, 0.5, std::nullopt}, // exactly the gap after the post: may still be the post
      {0.125, 0.5, 0.125},       // just beyond the gap
      {5, 0.1, std::nullopt},    // the last input was the post itself
  };
  for (const auto& c : cases) {
    Facts facts;
    facts.hidIdleSec = c.hidIdleSec;
    facts.agentInputAgoSec = c.agentInputAgoSec;
    EXPECT_EQ(facts.personInputAgoSec(0.25), c.expected) << c.hidIdleSec;
  }
}

TEST(Facts, PersonInputIsDecidedOnUnroundedTimes) {
  // Rounded to three decimals both times read 0.5, but 0.2496 is below 0.5004 - 0.25.
  Facts facts;
  facts.hidIdleSec = 0.2496;
  facts.agentInputAgoSec = 0.5004;
  JSON json = facts.json();
  EXPECT_EQ(member(json, "personInputAgoSec"), "0.25");
  EXPECT_EQ(member(json, "agentInputAgoSec"), "0.5");
}

TEST(Facts, PointerMovedBeyondTolerance) {
  const struct {
    const char* name;
    std::optional<Point> pointer;
    std::optional<Point> agentPointer;
    bool moved;
  } cases[] = {
      {"same place", Point{100, 100}, Point{100, 100}, false},
      {"2 away in x", Point{102, 100}, Point{100, 100}, false},
      {"2 away in both", Point{98, 102}, Point{100, 100}, false},
      {"2.5 away in x", Point{102.5, 100}, Point{100, 100}, true},
      {"2.5 away in y, negative", Point{100, 97.5}, Point{100, 100}, true},
      {"no pointer", std::nullopt, Point{100, 100}, false},
      {"never posted or forgotten", Point{500, 500}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    Facts facts;
    facts.pointer = c.pointer;
    facts.agentPointer = c.agentPointer;
    EXPECT_EQ(facts.pointerMoved(2), c.moved) << c.name;
    EXPECT_EQ(member(facts.json(), "pointerMoved"), c.moved ? "true" : "false") << c.name;
  }
}

TEST(ThreeDecimals, RoundsHalvesAwayFromZero) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    double expected;
  } cases[] = {
      {2.5, 2.5},       {2, 2},         {0.0015, 0.002},    {0.0004, 0},       {0.0005, 0.001},
      {0.00049, 0},     {0.5005, 0.501}, {1.0005, 1.001},   {0.0025, 0.003},   {123.4564, 123.456},
      {1.9996, 2},      {999.9995, 1000}, {-0.0015, -0.002}, {-2.5, -2.5},     {1e300, 1e300},
      {5e-324, 0},      {inf, inf},
  };
  for (const auto& c : cases) EXPECT_EQ(threeDecimals(c.value), c.expected) << c.value;
  EXPECT_TRUE(std::isnan(threeDecimals(std::numeric_limits<double>::quiet_NaN())));
}

TEST(Facts, IdleTimesAreWrittenToThreeDecimals) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {2.5, "2.5"}, {2, "2"}, {0.0015, "0.002"}, {0.0004, "0"}, {12.34567, "12.346"},
  };
  for (const auto& c : cases) {
    Facts facts;
    facts.hidIdleSec = c.seconds;
    facts.agentInputAgoSec = c.seconds;
    JSON json = facts.json();
    EXPECT_EQ(member(json, "hidIdleSec"), c.text) << c.seconds;
    EXPECT_EQ(member(json, "agentInputAgoSec"), c.text) << c.seconds;
  }
}

TEST(Facts, MinimalSnapshot) {
  EXPECT_EQ(Facts{}.json().write(),
            R"({"displays":[],"hidIdleSec":0,"layoutHash":"cbf29ce484222325",)"
            R"("permissions":{"accessibility":false,"screenRecording":false},"personInputAgoSec":0,)"
            R"("pointerMoved":false,"screenLocked":false,"secureInput":false})");
}

TEST(Facts, FullSnapshot) {
  Facts facts;
  facts.front = AppRef{"com.example.notes", "Notes"};
  facts.window = "Inbox";
  facts.pointer = Point{1500, -20.5};
  facts.underPointer = AppRef{"com.example.mail", "Mail"};
  facts.displays = {{2, {1440, -180, 1920, 1080}, 1}, {1, {0, 0, 1440, 900}, 2}};
  facts.secureInput = true;
  facts.screenLocked = true;
  facts.hidIdleSec = 0.01;
  facts.agentInputAgoSec = 5;
  facts.agentPointer = Point{1500, -20};
  facts.accessibility = true;
  facts.screenRecording = true;
  EXPECT_EQ(facts.json().write(),
            R"({"agentInputAgoSec":5,"agentPointer":{"x":1500,"y":-20},)"
            R"("displays":[{"frame":{"height":1080,"width":1920,"x":1440,"y":-180},"id":2,"scale":1},)"
            R"({"frame":{"height":900,"width":1440,"x":0,"y":0},"id":1,"scale":2}],)"
            R"("front":{"bundleId":"com.example.notes","name":"Notes"},"hidIdleSec":0.01,)"
            R"("layoutHash":"c48fd62985dd7a1e","permissions":{"accessibility":true,"screenRecording":true},)"
            R"("personInputAgoSec":0.01,"pointer":{"x":1500,"y":-20.5},"pointerMoved":false,)"
            R"("screenLocked":true,"secureInput":true,)"
            R"("underPointer":{"bundleId":"com.example.mail","name":"Mail"},"window":"Inbox"})");
}

TEST(Facts, FrontWithoutWindowHasNoWindowMember) {
  Facts facts;
  facts.front = AppRef{"com.example.notes", "Notes"};
  JSON json = facts.json();
  EXPECT_EQ(member(json, "front"), R"({"bundleId":"com.example.notes","name":"Notes"})");
  EXPECT_EQ(member(json, "window"), "absent");
  EXPECT_EQ(member(json, "pointer"), "absent");
  EXPECT_EQ(member(json, "underPointer"), "absent");
}

TEST(Facts, WindowTitleIsCleanedOnlyWhenWritten) {
  const struct {
    std::string title;
    std::string written;
  } cases[] = {
      {"  Inbox \t\n (3)  ", R"x("Inbox (3)")x"},
      {"a\u200Bb", R"("ab")"},
      {"   ", R"("")"},
      {std::string(1005, 'a'), '"' + std::string(999, 'a') + "\u2026\""},
      {std::string(1000, 'a'), '"' + std::string(1000, 'a') + '"'},
  };
  for (const auto& c : cases) {
    Facts facts;
    facts.window = c.title;
    EXPECT_EQ(member(facts.json(), "window"), c.written) << c.title;
    EXPECT_EQ(facts.window, c.title);
  }
}

TEST(Facts, StructuralEquality) {
  Facts a;
  a.window = "Inbox";
  a.displays = {{1, {0, 0, 1440, 900}, 2}};
  Facts b = a;
  EXPECT_EQ(a, b);
  b.window = "Inbox ";
  EXPECT_NE(a, b);
  b = a;
  b.agentPointer = Point{0, 0};
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace quorl
