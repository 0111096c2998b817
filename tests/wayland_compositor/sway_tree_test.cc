// What the backend makes of sway's replies: the stacking order and content rectangles of a tree
// that holds every kind of container, and the outputs.

#include "platform/wayland/compositor/sway_tree.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

// A view: rect is its container on the desktop below the title bar, window_rect its content
// inside the container, deco_rect its title bar.
std::string view(int id, const char* appId, int x, int y, bool visible, int fullscreen = 0) {
  return "{\"id\":" + std::to_string(id) + ",\"type\":\"con\",\"pid\":" + std::to_string(100 + id) +
         ",\"app_id\":\"" + appId + "\",\"name\":\"" + appId + " window\",\"visible\":" + (visible ? "true" : "false") +
         ",\"focused\":" + (id == 12 ? "true" : "false") + ",\"fullscreen_mode\":" + std::to_string(fullscreen) +
         ",\"rect\":{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
         ",\"width\":300,\"height\":224},\"window_rect\":{\"x\":2,\"y\":22,\"width\":296,\"height\":200}," +
         "\"deco_rect\":{\"x\":0,\"y\":0,\"width\":300,\"height\":25},\"nodes\":[],\"floating_nodes\":[]}";
}

std::string container(const std::string& type, const std::string& nodes, const std::string& floating = "") {
  return "{\"id\":1,\"type\":\"" + type + "\",\"nodes\":[" + nodes + "],\"floating_nodes\":[" + floating + "]}";
}

TEST(SwayTree, WindowsFrontToBackWithoutHiddenOnes) {
  const std::string scratch = container("output", container("workspace", "", view(90, "stashed", 0, 0, false)));
  // Floating windows stack in list order, the last on top; a floating container holds its own.
  const std::string floating = view(11, "lower", 100, 100, true) + "," +
                               container("floating_con", view(12, "upper", 200, 150, true));
  // A tabbed container shows one tab.
  const std::string tiled = container("con", view(13, "tab-shown", 0, 0, true) + "," + view(14, "tab-hidden", 0, 0, false)) +
                            "," + view(15, "full", 0, 0, true, 1);
  const std::string tree = container("root", scratch + "," + container("output", container("workspace", tiled, floating)));

  const std::vector<SwayWindow> windows = visibleWindows(JSON::parse(tree));

  std::vector<int64_t> order;
  for (const SwayWindow& window : windows) order.push_back(window.conId);
  EXPECT_EQ(order, (std::vector<int64_t>{15, 12, 11, 13}));
  const SwayWindow& upper = windows[1];
  EXPECT_EQ(upper.pid, 112);
  EXPECT_EQ(upper.appId, "upper");
  EXPECT_EQ(upper.title, "upper window");
  EXPECT_TRUE(upper.focused);
  EXPECT_FALSE(windows[2].focused);
  EXPECT_EQ(upper.content, (Rect{202, 172, 296, 200}));
  EXPECT_EQ(upper.frame, (Rect{200, 125, 300, 249}));
}

TEST(SwayTree, MalformedViewsAndTreesGiveNothing) {
  EXPECT_TRUE(visibleWindows(JSON::parse("[]")).empty());
  EXPECT_TRUE(visibleWindows(JSON::parse(R"({"nodes":[{"nodes":[{"pid":5,"visible":true}]}]})")).empty());
}

TEST(SwayTree, ActiveOutputsOriginFirstWithTheirPixelWidth) {
  const JSON outputs = JSON::parse(R"([
    {"id":4,"name":"HEADLESS-2","active":true,"scale":2.0,"rect":{"x":1280,"y":0,"width":640,"height":400}},
    {"id":5,"name":"HEADLESS-3","active":false,"scale":1.0,"rect":{"x":0,"y":0,"width":0,"height":0}},
    {"id":3,"name":"HEADLESS-1","active":true,"scale":1.0,"rect":{"x":0,"y":0,"width":1280,"height":800}}
  ])");
  const std::vector<RawDisplay> displays = outputDisplays(outputs);
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_EQ(displays[0], (RawDisplay{3, Rect{0, 0, 1280, 800}, DisplayMode{1280, 1280}}));
  EXPECT_EQ(displays[1], (RawDisplay{4, Rect{1280, 0, 640, 400}, DisplayMode{640, 1280}}));
}

}  // namespace
}  // namespace quorl
