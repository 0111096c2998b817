#include "screen/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace quorl {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// ---- pointFrom ----

struct PointFromCase {
  const char* name;
  std::optional<JSON> value;
  std::optional<Point> expected;
};

TEST(PointFrom, AcceptsOnlyObjectsWithTwoFiniteNumbers) {
  const PointFromCase cases[] = {
      {"plain", JSON::object({{"x", 10}, {"y", 20}}), Point{10, 20}},
      {"negative and fractional", JSON::object({{"x", -1920.5}, {"y", -0.25}}), Point{-1920.5, -0.25}},
      {"other members ignored", JSON::object({{"x", 1}, {"y", 2}, {"z", 3}}), Point{1, 2}},
      {"absent value", std::nullopt, std::nullopt},
      {"empty object", JSON::object(), std::nullopt},
      {"y missing", JSON::object({{"x", 10}}), std::nullopt},
      {"x missing", JSON::object({{"y", 10}}), std::nullopt},
      {"string of digits", JSON::object({{"x", "10"}, {"y", 20}}), std::nullopt},
      {"null member", JSON::object({{"x", 10}, {"y", nullptr}}), std::nullopt},
      {"boolean member", JSON::object({{"x", true}, {"y", 1}}), std::nullopt},
      {"number", JSON(5), std::nullopt},
      {"array", JSON::array({10, 20}), std::nullopt},
      {"string", JSON("10,20"), std::nullopt},
      {"infinite x", JSON::object({{"x", inf}, {"y", 0}}), std::nullopt},
      {"negative infinite y", JSON::object({{"x", 0}, {"y", -inf}}), std::nullopt},
      {"NaN", JSON::object({{"x", nan}, {"y", 0}}), std::nullopt},
  };
  for (const PointFromCase& c : cases) {
    EXPECT_EQ(pointFrom(c.value ? &*c.value : nullptr), c.expected) << c.name;
  }
}

// ---- JSON forms ----

TEST(GeometryJSON, RecordsWriteTheirMembers) {
  EXPECT_EQ(toJSON(Point{1.5, -2}).write(), R"({"x":1.5,"y":-2})");
  EXPECT_EQ(toJSON(Rect{-1920, 0, 1920, 1080.5}).write(), R"({"height":1080.5,"width":1920,"x":-1920,"y":0})");
  DisplayInfo display{4294967295u, {0, 0, 1440, 900}, 2};
  EXPECT_EQ(display.json().write(),
            R"({"frame":{"height":900,"width":1440,"x":0,"y":0},"id":4294967295,"scale":2})");
  ScreenshotRecord record(display, {1280, 800}, "c48fd62985dd7a1e");
  EXPECT_EQ(record.json().write(),
            R"({"bounds":{"height":900,"width":1440,"x":0,"y":0},"capturedH":800,"capturedW":1280,)"
            R"("displayId":4294967295,"layoutHash":"c48fd62985dd7a1e","scale":2})");
}

TEST(ScreenshotRecord, CopiesTheDisplay) {
  DisplayInfo display{7, {1440, -180, 1920, 1080}, 1.5};
  ScreenshotRecord record(display, {1280, 720}, "hash");
  EXPECT_EQ(record.displayId, 7u);
  EXPECT_EQ(record.bounds, display.frame);
  EXPECT_EQ(record.scale, 1.5);
  EXPECT_EQ(record.capturedW, 1280);
  EXPECT_EQ(record.capturedH, 720);
  EXPECT_EQ(record.layoutHash, "hash");
}

// ---- Rect ----

TEST(Rect, DerivedValues) {
  Rect r{10, 20, 30, 40};
  EXPECT_EQ(r.maxX(), 40);
  EXPECT_EQ(r.maxY(), 60);
  EXPECT_EQ(r.center(), (Point{25, 40}));
  EXPECT_FALSE(r.isEmpty());
  EXPECT_TRUE((Rect{0, 0, 0, 5}).isEmpty());
  EXPECT_TRUE((Rect{0, 0, 5, 0}).isEmpty());
  EXPECT_TRUE((Rect{0, 0, -5, 5}).isEmpty());
}

TEST(Rect, ContainsIsHalfOpen) {
  const struct {
    Point p;
    bool inside;
  } cases[] = {
      {{10, 20}, true},      // top-left corner
      {{39.99, 59.99}, true},
      {{40, 30}, false},     // right edge
      {{20, 60}, false},     // bottom edge
      {{9.99, 30}, false},
      {{20, 19.99}, false},
  };
  Rect r{10, 20, 30, 40};
  for (const auto& c : cases) EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(Rect, Overlap) {
  const struct {
    const char* name;
    Rect a, b;
    double area;
  } cases[] = {
      {"partial", {0, 0, 10, 10}, {5, 5, 10, 10}, 25},
      {"contained", {0, 0, 100, 100}, {10, 10, 5, 4}, 20},
      {"negative coordinates", {-100, -50, 100, 100}, {-10, 0, 40, 40}, 400},
      {"touching at an edge", {0, 0, 10, 10}, {10, 0, 10, 10}, 0},
      {"touching at a corner", {0, 0, 10, 10}, {10, 10, 10, 10}, 0},
      {"apart", {0, 0, 10, 10}, {50, 50, 10, 10}, 0},
      {"overlapping in x only", {0, 0, 10, 10}, {5, 20, 10, 10}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.overlap(c.b), c.area) << c.name;
    EXPECT_EQ(c.b.overlap(c.a), c.area) << c.name << " (swapped)";
  }
}

// ---- layoutHash ----

TEST(LayoutHash, EmptyListIsTheOffsetBasis) { EXPECT_EQ(layoutHash({}), "cbf29ce484222325"); }

TEST(LayoutHash, KnownArrangements) {
  DisplayInfo main{1, {0, 0, 1440, 900}, 2};
  DisplayInfo side{2, {1440, -180, 1920, 1080}, 1};
  const struct {
    const char* text;  // the text the displays describe, hashed by hand to get `hash`
    std::vector<DisplayInfo> displays;
    const char* hash;
  } cases[] = {
      {"1:0,0,1440,900@2;2:1440,-180,1920,1080@1", {main, side}, "c48fd62985dd7a1e"},
      {"1:0,0,1440,900@2;2:1440,-180,1920,1080@1", {side, main}, "c48fd62985dd7a1e"},
      {"1:0.500,0,1440,900@2", {{1, {0.5, 0, 1440, 900}, 2}}, "c47597415940d7b1"},
      {"3:0,0,1512,982@1.500", {{3, {0, 0, 1512, 982}, 1.5}}, "11b702531417d0aa"},
      // Ids sort as unsigned numbers: the largest id comes last.
      {"1:0,0,1440,900@2;4294967295:-1920,0,1920,1080@1",
       {{4294967295u, {-1920, 0, 1920, 1080}, 1}, main},
       "39ff88cdfb94e6d3"},
      // A hash below 2^60 keeps its leading zero.
      {"10:0,0,1920,1080@1", {{10, {0, 0, 1920, 1080}, 1}}, "06d29e5f9ec52ed0"},
  };
  for (const auto& c : cases) EXPECT_EQ(layoutHash(c.displays), c.hash) << c.text;
}

// ---- captureSize and shrunkSize ----

TEST(CaptureSize, NativePixelsScaledDownToMaxWidth) {
  const struct {
    Rect frame;
    double scale;
    int64_t maxWidth;
    PixelSize expected;
  } cases[] = {
      {{0, 0, 1440, 900}, 2, 1280, {1280, 800}},
      {{0, 0, 1920, 1080}, 1, 1280, {1280, 720}},
      {{0, 0, 1512, 982}, 2, 1280, {1280, 831}},
      {{0, 0, 800, 600}, 1, 1280, {800, 600}},    // never scaled up
      {{0, 0, 800, 600}, 0.5, 1280, {800, 600}},  // a scale below 1 keeps the point size
      {{0, 0, 600, 400}, 1.5, 1280, {900, 600}},
      {{0, 0, 2560, 1441}, 1, 1280, {1280, 721}},  // 720.5 rounds away from zero
      {{0, 0, 0, 0}, 1, 1280, {1, 1}},             // clamped to at least one pixel
      {{0, 0, 100000, 10}, 1, 1280, {1280, 1}},    // 0.128 rounds to 0, raised to 1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(captureSize({1, c.frame, c.scale}, c.maxWidth), c.expected)
        << c.frame.width << "x" << c.frame.height << "@" << c.scale;
  }
}

TEST(FitWithin, KeepsProportionsUnderTheLongEdgeAndThePixelCount) {
  const struct {
    PixelSize size;
    std::optional<int64_t> maxEdge;
    std::optional<int64_t> maxPixels;
    PixelSize expected;
  } cases[] = {
      {{1280, 800}, 1568, 1'150'000, {1280, 800}},    // fits: unchanged, never enlarged
      {{2880, 1800}, 1568, std::nullopt, {1568, 980}},
      {{1080, 1920}, 1568, std::nullopt, {882, 1568}},  // portrait: the height is the long edge
      {{1568, 1568}, std::nullopt, 1'150'000, {1072, 1072}},
      {{2000, 1000}, 1568, 500'000, {1000, 500}},     // the tighter bound decides
      {{4000, 3}, 1000, std::nullopt, {1000, 1}},      // at least one pixel
      {{640, 480}, std::nullopt, std::nullopt, {640, 480}},
  };
  for (const auto& c : cases) {
    const PixelSize fitted = fitWithin(c.size, c.maxEdge, c.maxPixels);
    EXPECT_EQ(fitted, c.expected) << c.size.width << "x" << c.size.height;
    if (c.maxPixels) {
      EXPECT_LE(fitted.width * fitted.height, *c.maxPixels);
    }
  }
}

TEST(ShrunkSize, NextSmallerSizeOnlyWhenTooLarge) {
  const struct {
    const char* name;
    PixelSize size;
    int64_t bytes;
    int64_t maxBytes;
    std::optional<PixelSize> expected;
  } cases[] = {
      {"too large, truncated not rounded", {1280, 800}, 5000000, 3932160, PixelSize{1021, 638}},
      {"exactly the budget", {1280, 800}, 3932160, 3932160, std::nullopt},
      {"below the budget", {1280, 800}, 100, 3932160, std::nullopt},
      {"no bytes", {1280, 800}, 0, 3932160, std::nullopt},
      {"negative bytes", {1280, 800}, -1, -5, std::nullopt},
      {"one pixel stays one pixel", {1, 1}, 5000000, 100, PixelSize{1, 1}},
      {"no budget at all", {1280, 800}, 5000000, 0, PixelSize{1, 1}},
      {"negative budget", {1280, 800}, 5000000, -5, PixelSize{1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(shrunkSize(c.size, c.bytes, c.maxBytes), c.expected) << c.name;
}

// ---- displayFor ----

TEST(DisplayFor, PicksTheLargestSharedAreaTiesToTheFirst) {
  DisplayInfo left{1, {0, 0, 1000, 1000}, 1};
  DisplayInfo right{2, {1000, 0, 1000, 1000}, 1};
  DisplayInfo above{3, {0, -1000, 1000, 1000}, 1};
  const struct {
    const char* name;
    Rect rect;
    std::vector<DisplayInfo> displays;
    std::optional<uint32_t> id;
  } cases[] = {
      {"mostly right", {900, 0, 300, 100}, {left, right}, 2},
      {"mostly left", {800, 0, 300, 100}, {left, right}, 1},
      {"equal halves go to the first listed", {900, 0, 200, 100}, {left, right}, 1},
      {"equal halves, other order", {900, 0, 200, 100}, {right, left}, 2},
      {"later strictly greater wins", {500, -200, 100, 900}, {above, left}, 1},
      {"off-screen", {5000, 5000, 100, 100}, {left, right}, std::nullopt},
      {"touching only an edge", {2000, 0, 100, 100}, {left, right}, std::nullopt},
      {"empty rectangle", {100, 100, 0, 0}, {left, right}, std::nullopt},
      {"no displays", {0, 0, 100, 100}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<DisplayInfo> found = displayFor(c.rect, c.displays);
    EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.id) << c.name;
  }
}

// ---- topWindow and frontWindow ----

WindowInfo window(int32_t pid, Rect bounds, std::string owner = "App", int64_t layer = 0, double alpha = 1,
                  std::optional<std::string> bundleId = "com.example.app") {
  return {pid, std::move(bundleId), std::move(owner), bounds, layer, alpha, std::nullopt};
}

TEST(TopWindow, FirstVisibleWindowAtThePoint) {
  Rect box{100, 100, 200, 100};
  WindowInfo back = window(1, {0, 0, 1000, 1000});
  const struct {
    const char* name;
    Point at;
    std::vector<WindowInfo> windows;
    std::optional<int32_t> pid;
  } cases[] = {
      {"front window found", {150, 150}, {window(2, box), back}, 2},
      {"top-left edge is inside", {100, 100}, {window(2, box), back}, 2},
      {"right edge is outside", {300, 150}, {window(2, box), back}, 1},
      {"bottom edge is outside", {150, 200}, {window(2, box), back}, 1},
      {"transparent window skipped", {150, 150}, {window(2, box, "App", 0, 0), back}, 1},
      {"window server skipped", {150, 150}, {window(2, box, "Window Server"), back}, 1},
      {"zero width skipped", {100, 150}, {window(2, {100, 100, 0, 100}), back}, 1},
      {"dock on its own layer skipped", {150, 150}, {window(2, box, "Dock", 20), back}, 1},
      {"dock on another layer counts", {150, 150}, {window(2, box, "Dock", 0), back}, 2},
      {"other owner on the dock layer counts", {150, 150}, {window(2, box, "App", 20), back}, 2},
      {"any other layer counts", {150, 150}, {window(2, box, "App", 25), back}, 2},
      {"nothing there", {5000, 5000}, {window(2, box), back}, std::nullopt},
      {"no windows", {0, 0}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<WindowInfo> found = topWindow(c.at, c.windows);
    EXPECT_EQ(found ? std::optional(found->pid) : std::nullopt, c.pid) << c.name;
  }
}

TEST(FrontWindow, FirstOrdinaryVisibleWindowOfAnAllowedApp) {
  std::set<std::string, std::less<>> allowed{"com.example.app"};
  Rect box{0, 0, 100, 100};
  WindowInfo allowedBack = window(1, box);
  const struct {
    const char* name;
    std::set<std::string, std::less<>> allowed;
    std::vector<WindowInfo> windows;
    std::optional<int32_t> pid;
  } cases[] = {
      {"front allowed window", allowed, {window(2, box), allowedBack}, 2},
      {"other app skipped", allowed, {window(2, box, "Other", 0, 1, "com.example.other"), allowedBack}, 1},
      {"bundle id differing in case skipped", allowed, {window(2, box, "App", 0, 1, "com.Example.app"), allowedBack}, 1},
      {"no bundle id skipped", allowed, {window(2, box, "App", 0, 1, std::nullopt), allowedBack}, 1},
      {"other layer skipped", allowed, {window(2, box, "App", 3), allowedBack}, 1},
      {"transparent skipped", allowed, {window(2, box, "App", 0, 0), allowedBack}, 1},
      {"zero width skipped", allowed, {window(2, {0, 0, 0, 100}), allowedBack}, 1},
      {"zero height skipped", allowed, {window(2, {0, 0, 100, 0}), allowedBack}, 1},
      {"empty allowed set", {}, {window(2, box), allowedBack}, std::nullopt},
      {"no qualifying window", allowed, {window(2, box, "App", 3)}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<WindowInfo> found = frontWindow(c.allowed, c.windows);
    EXPECT_EQ(found ? std::optional(found->pid) : std::nullopt, c.pid) << c.name;
  }
}

}  // namespace
}  // namespace quorl
