#include "platform/x11/base/window_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../fixtures/launched_app.h"
#include "platform/x11/base/round_trip.h"
#include "platform/x11/base/window_owner.h"
#include "platform/x11/input/input_receiver.h"
#include "../fixtures/color_window.h"

namespace quorl {
namespace {

class WindowListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_ = XConnection::open();
    ASSERT_NE(connection_, nullptr) << "no X display";
  }

  std::vector<XWindow> windows() { return listWindows(*connection_); }

  // Waits until the list satisfies `done`; answers the last list read.
  std::vector<XWindow> waitFor(const std::function<bool(const std::vector<XWindow>&)>& done) {
    std::vector<XWindow> list;
    for (int attempt = 0; attempt < 100; ++attempt) {
      list = windows();
      if (done(list)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return list;
  }

  std::unique_ptr<XConnection> connection_;
};

const XWindow* withTitle(const std::vector<XWindow>& list, const std::string& title) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const XWindow& w) { return w.title == title; });
  return found == list.end() ? nullptr : &*found;
}

size_t positionOf(const std::vector<XWindow>& list, uint32_t id) {
  return std::find_if(list.begin(), list.end(), [&](const XWindow& w) { return w.id == id; }) - list.begin();
}

TEST_F(WindowListTest, DescribesAnApplicationWindow) {
  LaunchedApp app(colorWindow({"--title", "Grüne Wiese", "--color", "#00ff00", "--geometry", "200x120+50+60",
                               "--class", "Greenie", "--app-id", "org.example.Greenie"}));
  // What a compositor reads: GTK sets it only under a compositing manager.
  const uint32_t half = 0x7FFFFFFF;
  xcb_change_property(connection_->xcb(), XCB_PROP_MODE_REPLACE, app.window().id,
                      connection_->atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 32, 1, &half);
  const std::vector<XWindow> list = windows();
  const XWindow* window = withTitle(list, "Grüne Wiese");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->id, app.window().id);
  EXPECT_EQ(window->pid, app.pid());
  EXPECT_EQ(window->wmInstance, "greenie");
  EXPECT_EQ(window->wmClass, "Greenie");
  EXPECT_EQ(window->applicationId, "org.example.Greenie");
  ASSERT_TRUE(window->opacity.has_value());
  EXPECT_NEAR(*window->opacity, 0.5, 0.01);
  EXPECT_EQ(window->layer, 0);
  EXPECT_TRUE(window->normal);
  EXPECT_TRUE(window->onScreen);
  EXPECT_FALSE(window->minimized);
  // The client area: the size asked for, placed by the window manager at the asked position
  // plus its frame's border and title bar.
  EXPECT_EQ(window->bounds.width, 200);
  EXPECT_EQ(window->bounds.height, 120);
  EXPECT_GE(window->bounds.x, 50);
  EXPECT_LE(window->bounds.x, 60);
  EXPECT_GE(window->bounds.y, 60);
  EXPECT_LE(window->bounds.y, 100);
}

TEST_F(WindowListTest, ListsFrontToBackWithPopUpsAboveAndTheActiveWindow) {
  LaunchedApp back(colorWindow({"--title", "back", "--geometry", "300x200+100+100"}));
  LaunchedApp front(colorWindow({"--title", "front", "--color", "#00ff00", "--geometry", "300x200+200+150",
                                 "--popup", "80x60+250+200"}));
  const std::vector<XWindow> list = waitFor([](const std::vector<XWindow>& l) {
    return std::any_of(l.begin(), l.end(), [](const XWindow& w) { return w.layer > 0; });
  });
  const auto popUp = std::find_if(list.begin(), list.end(),
                                  [&](const XWindow& w) { return w.pid == front.pid() && !w.normal; });
  ASSERT_NE(popUp, list.end());
  EXPECT_EQ(popUp->layer, 101);
  EXPECT_TRUE(popUp->onScreen);
  EXPECT_EQ(popUp->bounds, (Rect{250, 200, 80, 60}));
  EXPECT_LT(positionOf(list, popUp->id), positionOf(list, front.window().id));
  EXPECT_LT(positionOf(list, front.window().id), positionOf(list, back.window().id));
  EXPECT_EQ(activeWindow(*connection_), front.window().id);

  // Raising the back window puts it in front of the other (the pop-up stays above both).
  const std::string command = "xdotool windowactivate --sync " + std::to_string(back.window().id);
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<XWindow> raised = waitFor([&](const std::vector<XWindow>& l) {
    return positionOf(l, back.window().id) < positionOf(l, front.window().id);
  });
  EXPECT_LT(positionOf(raised, back.window().id), positionOf(raised, front.window().id));
  EXPECT_EQ(activeWindow(*connection_), back.window().id);

  // Without the window manager's word, the input focus names it.
  xcb_delete_property(connection_->xcb(), connection_->root(), connection_->atom("_NET_ACTIVE_WINDOW"));
  EXPECT_EQ(activeWindow(*connection_), back.window().id);
}

TEST_F(WindowListTest, MinimizedWindowIsNotOnScreen) {
  LaunchedApp app(colorWindow({"--title", "to minimize"}));
  const std::string command = "xdotool windowminimize --sync " + std::to_string(app.window().id);
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<XWindow> list = waitFor([&](const std::vector<XWindow>& l) {
    const XWindow* window = withTitle(l, "to minimize");
    return window != nullptr && window->minimized;
  });
  const XWindow* window = withTitle(list, "to minimize");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->minimized);
  EXPECT_FALSE(window->onScreen);
  EXPECT_EQ(window->pid, app.pid());
}

TEST_F(WindowListTest, ProcessIdFromTheServerWhenTheWindowDoesNotSayIt) {
  LaunchedApp app(colorWindow({"--title", "no pid"}));
  xcb_delete_property(connection_->xcb(), app.window().id, connection_->atom("_NET_WM_PID"));
  const std::vector<XWindow> list = windows();
  const XWindow* window = withTitle(list, "no pid");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->pid, app.pid());
}

// A window's _NET_WM_PID is its client's own word: the window list (which capture and the hit
// test's owner go by) and the input checks name the client the server knows made it.
TEST_F(WindowListTest, TheServerNamesTheOwnerOverAFalseProcessProperty) {
  LaunchedApp app(colorWindow({"--title", "false pid", "--geometry", "200x120+400+300"}));
  const uint32_t other = static_cast<uint32_t>(getppid());
  ASSERT_NE(static_cast<int32_t>(other), app.pid());
  xcb_change_property(connection_->xcb(), XCB_PROP_MODE_REPLACE, app.window().id, connection_->atom("_NET_WM_PID"),
                      XCB_ATOM_CARDINAL, 32, 1, &other);
  ASSERT_TRUE(roundTrip(connection_->xcb()));
  const std::vector<XWindow> list = windows();
  const XWindow* window = withTitle(list, "false pid");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->pid, app.pid());
  EXPECT_EQ(windowOwner(*connection_, window->id), app.pid());
  const Point centre = window->bounds.center();
  EXPECT_EQ(windowOwnerAt(*connection_, centre), app.pid());
  EXPECT_EQ(dropReceiver(*connection_, static_cast<int16_t>(centre.x), static_cast<int16_t>(centre.y)).pid, app.pid());
}

}  // namespace
}  // namespace quorl
