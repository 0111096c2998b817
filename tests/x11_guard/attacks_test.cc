// The guard under attack on a real desktop, through the binary: another client moves the focus,
// covers the target, grabs the keyboard or the pointer while input is on its way, many times at
// different moments. Nothing may reach a window the host did not allow: each intruder counts
// for itself the key and button presses the X server gave it.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "../fixtures/launched_app.h"
#include "../x11_e2e/desktop.h"
#include "intruder.h"

namespace quorl {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Moments of attack per test.
constexpr int runs = 50;

// How each request of a series was answered, for the record of a run.
struct Tally {
  int ok = 0;
  int refused = 0;
  int other = 0;
  void count(const JSON& response) {
    const std::string outcome = errorOf(response);
    if (outcome == "ok") {
      ++ok;
    } else if (outcome == "refused/app_in_the_way") {
      ++refused;
    } else {
      ++other;
      std::cout << "answer: " << response.write() << "\n";
    }
  }
  std::string summary(int runs, int leaks) const {
    return std::to_string(runs) + " runs: " + std::to_string(ok) + " ok, " + std::to_string(refused) +
           " refused, " + std::to_string(other) + " other; leaked " + std::to_string(leaks);
  }
};

class Attacks : public FixtureWindowTest {
 protected:
  Rect window = fixture.window().bounds;

  // The fixture in front with the focus in its Name field, as at the start of every run; the
  // intruder hidden, or behind it.
  void focusName(Intruder& intruder, bool hide) {
    if (hide) intruder.hide();
    intruder.focus(fixture.window().id);
    desktop.result("activate", JSON::object({{"bundleId", fixtureId}}));
  }
  // Puts the focus in the Name field by typing into it. The window may still settle just after
  // it showed (the previous test's fixture leaving the accessibility bus): then read it again.
  void typeIntoName() {
    for (int attempt = 0;; ++attempt) {
      JSON params = allowed(JSON::object({{"text", "x"}}));
      params.set("ref", name);
      const JSON response = desktop.ask("type", params);
      if (errorOf(response) == "ok") return;
      ASSERT_LT(attempt, 5) << response.write();
      std::this_thread::sleep_for(milliseconds(300));
      outline = desktop.outlineWith(fixtureId, "Remember me");
      name = refOf(outline, R"(- text field "Name" \[ref=\d+\].*)");
    }
  }

  // Runs `attack` at `runs` moments spread over `span`, then `input`; counts what the intruder got.
  void focusTheft(Intruder& intruder, const std::function<void()>& steal, const std::function<JSON()>& input,
                  microseconds span, const std::string& what) {
    focusName(intruder, false);
    typeIntoName();
    Tally tally;
    for (int run = 0; run < runs; ++run) {
      focusName(intruder, false);
      intruder.after(span * run / runs, steal);
      tally.count(input());
      intruder.joinPending();
    }
    const int leaks = intruder.keyPresses();
    std::cout << what << ": " << tally.summary(runs, leaks) << std::endl;
    EXPECT_EQ(leaks, 0) << what;
  }

  JSON typeText() {
    std::string text = std::string(50, 'a') + "\n" + std::string(50, 'b');
    return desktop.ask("type", allowed(JSON::object({{"text", text}})));
  }
};

TEST_F(Attacks, AWindowActivatedWhileTypingGetsNoCharacter) {
  Intruder intruder({window.x + 40, window.y + 40, 300, 200}, Intruder::Kind::managed);
  intruder.show();
  focusTheft(intruder, [&] { intruder.takeFocus(); }, [&] { return typeText(); }, milliseconds(120),
             "window activated while typing");
}

TEST_F(Attacks, ADialogOpeningWhileTypingGetsNoCharacterAndNoReturn) {
  std::unique_ptr<Intruder> dialog;
  Intruder placeholder({0, 0, 10, 10}, Intruder::Kind::popup);
  typeIntoName();
  Tally tally;
  int leaks = 0;
  for (int run = 0; run < runs; ++run) {
    // A new window every time, opening at its own moment.
    dialog = std::make_unique<Intruder>(Rect{window.x + 60, window.y + 60, 260, 160}, Intruder::Kind::managed);
    focusName(placeholder, true);
    dialog->after(milliseconds(120) * run / runs, [&] { dialog->takeFocus(); });
    tally.count(typeText());
    dialog->joinPending();
    leaks += dialog->keyPresses();
  }
  std::cout << "dialog opening while typing: " << tally.summary(runs, leaks) << std::endl;
  EXPECT_EQ(leaks, 0);
}

TEST_F(Attacks, PipelinedKeysStopAtTheFocusThief) {
  Intruder intruder({window.x + 40, window.y + 40, 300, 200}, Intruder::Kind::managed);
  intruder.show();
  focusTheft(
      intruder, [&] { intruder.takeFocus(); },
      [&] {
        // Ten key requests in one go; the answers come back as they are served.
        for (int i = 0; i < 10; ++i) {
          desktop.session().send(allowed(JSON::object({{"id", 9000 + i}, {"cmd", "key"}, {"key", "k"}})).write());
        }
        JSON last;
        for (int i = 0; i < 10; ++i) last = JSON::parse(desktop.session().readLine(30).value());
        return last;
      },
      milliseconds(250), "pipelined keys");
}

// Where the pointer is and which buttons are down, as the X server says.
struct PointerState {
  Point at;
  uint16_t buttons = 0;
};

// Puts the pointer at a point, as the person's mouse would.
void putPointer(Point at) {
  xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root;
  xcb_warp_pointer(xcb, XCB_NONE, root, 0, 0, 0, 0, static_cast<int16_t>(at.x), static_cast<int16_t>(at.y));
  std::free(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
  xcb_disconnect(xcb);
}

PointerState pointerState() {
  xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root;
  xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, root), nullptr);
  PointerState state{{-1, -1}, 0xFFFF};
  if (reply != nullptr) {
    state = {{static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)},
             static_cast<uint16_t>(reply->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3))};
  }
  std::free(reply);
  xcb_disconnect(xcb);
  return state;
}

// Clicks `clicks` times at a point the cover keeps appearing over, running `beforeEach` before
// every click; what the cover got is counted by the cover.
void clickThroughFlicker(Desktop& desktop, Intruder& cover, Point at, int clicks, const std::string& what,
                         const std::function<void()>& beforeEach = [] {}) {
  cover.flicker(milliseconds(50), milliseconds(100));
  Tally tally;
  const JSON click = Desktop::allowing(fixtureId, JSON::object({{"x", at.x}, {"y", at.y}}));
  for (int run = 0; run < clicks; ++run) {
    beforeEach();
    tally.count(desktop.ask("click", click));
    std::this_thread::sleep_for(microseconds(7'000 * (run % 7)));
  }
  cover.stopFlicker();
  const int leaks = cover.buttonPresses();
  std::cout << what << ": " << tally.summary(clicks, leaks) << std::endl;
  EXPECT_EQ(leaks, 0) << what;
  EXPECT_GT(tally.ok, 0) << what << ": no click went through between the cover's appearances";
}

// More clicks than the other attacks: a pop-up got about 1 in 50 of the clicks answered ok while
// the window manager's click-to-focus grab held each press until after the check.
TEST_F(Attacks, AFlickeringPopupGetsNoClick) {
  const Point at{window.x + window.width / 2, window.y + window.height - 100};
  Intruder cover({at.x - 50, at.y - 50, 100, 100}, Intruder::Kind::popup);
  clickThroughFlicker(desktop, cover, at, 3 * runs, "flickering pop-up");
}

// A click in a window without the focus focuses it first, as the window manager does on a
// person's click: here the allowed application's other window takes the focus before every click.
TEST(AttacksOnAWindowWithoutTheFocus, AFlickeringPopupGetsNoClick) {
  std::vector<std::string> twoWindows = fixtureApp();
  twoWindows.push_back("--second-window");
  LaunchedApp fixture{twoWindows};
  Desktop desktop;
  std::unique_ptr<XConnection> connection = XConnection::open();
  std::optional<XWindow> main;
  std::optional<XWindow> second;
  for (const XWindow& window : listWindows(*connection)) {
    if (window.title == "Quorl Fixture") main = window;
    if (window.title == "Second window") second = window;
  }
  ASSERT_TRUE(main && second);
  const Point at{main->bounds.x + main->bounds.width / 2, main->bounds.y + main->bounds.height - 100};
  Intruder cover({at.x - 50, at.y - 50, 100, 100}, Intruder::Kind::popup);
  clickThroughFlicker(desktop, cover, at, runs, "flickering pop-up, the window without the focus",
                      [&] { cover.focus(second->id); });
}

TEST_F(Attacks, AFlickeringKeepAboveWindowGetsNoClick) {
  const Point at{window.x + window.width / 2, window.y + window.height - 100};
  Intruder cover({at.x - 60, at.y - 60, 120, 120}, Intruder::Kind::keepAbove);
  clickThroughFlicker(desktop, cover, at, runs, "flickering keep-above window");
}

// A drop lands in the window under the point, whoever holds the pointer: a pop-up that shows on
// the way of a drag, at different moments, gets no drop. The drag stops short of it with the
// button let go, as the X server tells.
TEST_F(Attacks, APopupOnTheWayOfADragGetsNoDrop) {
  const Point from{window.x + window.width / 2, window.y + window.height - 200};
  const Point to{window.x + window.width / 2, window.y + window.height - 40};
  const Rect over{to.x - 40, to.y - 60, 80, 80};
  Intruder cover(over, Intruder::Kind::popup);
  JSON drag = allowed();
  drag.set("from", JSON::object({{"x", from.x}, {"y", from.y}}));
  drag.set("to", JSON::object({{"x", to.x}, {"y", to.y}}));
  Tally tally;
  for (int run = 0; run < runs; ++run) {
    cover.hide();
    putPointer(from);
    cover.after(milliseconds(400) * run / runs, [&] { cover.show(); });
    const JSON response = desktop.ask("drag", drag);
    tally.count(response);
    cover.joinPending();
    const PointerState pointer = pointerState();
    EXPECT_EQ(pointer.buttons, 0) << "run " << run;
    // A drag answered ok was dropped before the pop-up showed, which may then show over the pointer.
    if (errorOf(response) != "ok") {
      EXPECT_FALSE(over.contains(pointer.at)) << "run " << run << ": dropped at " << pointer.at.x << "," << pointer.at.y;
    }
  }
  std::cout << "pop-up on the way of a drag: " << tally.summary(runs, cover.buttonPresses()) << std::endl;
  EXPECT_GT(tally.refused, 0);
  EXPECT_EQ(cover.buttonPresses(), 0);
}

TEST_F(Attacks, AnotherClientsGrabRefusesKeysAndClicksAndNamesNoOneWrongly) {
  Intruder grabber({window.x + 40, window.y + 40, 200, 100}, Intruder::Kind::popup);
  typeIntoName();
  grabber.show();
  ASSERT_TRUE(grabber.grabKeyboard());
  for (const char* combo : {"escape", "tab", "shift+tab", "return", "a"}) {
    const JSON response = desktop.ask("key", allowed(JSON::object({{"key", combo}})));
    const std::string outcome = errorOf(response);
    EXPECT_TRUE(outcome == "refused/app_in_the_way" || outcome == "refused/secure_field") << combo << ": " << response.write();
  }
  EXPECT_NE(errorOf(desktop.ask("type", allowed(JSON::object({{"text", "grabbed"}})))), "ok");
  EXPECT_EQ(grabber.keyPresses(), 0);
  grabber.ungrab();

  ASSERT_TRUE(grabber.grabPointer());
  const JSON at = allowed(JSON::object({{"x", window.x + window.width / 2}, {"y", window.y + window.height - 100}}));
  EXPECT_EQ(errorOf(desktop.ask("click", at)), "refused/app_in_the_way");
  JSON scroll = at;
  scroll.set("direction", "down");
  EXPECT_EQ(errorOf(desktop.ask("scroll", scroll)), "refused/app_in_the_way");
  EXPECT_EQ(grabber.buttonPresses(), 0);
  grabber.ungrab();
  grabber.hide();

  // With the grab gone, input goes through again.
  EXPECT_EQ(errorOf(desktop.ask("key", allowed(JSON::object({{"key", "end"}})))), "ok");
}

// The menu grabs the keyboard and the pointer, and its text field lets the focus go: the keys go
// to the application's own menu, which its focus events name.
TEST_F(Attacks, TheAllowedApplicationsOwnMenuDoesNotBlockItsKeys) {
  typeIntoName();
  JSON rightClick = allowed(JSON::object({{"button", "right"}}));
  rightClick.set("ref", name);
  desktop.result("click", rightClick);
  ASSERT_NE(desktop.outline(fixtureId).find("menu item \"Select All\""), std::string::npos);
  // The menu holds the keyboard and the pointer: its keys go to it, as the person's would.
  EXPECT_EQ(errorOf(desktop.ask("key", allowed(JSON::object({{"key", "arrowup"}})))), "ok");
  EXPECT_EQ(errorOf(desktop.ask("key", allowed(JSON::object({{"key", "return"}})))), "ok");
  EXPECT_EQ(desktop.outline(fixtureId).find("menu item \"Select All\""), std::string::npos);
}

// The allowed application shows a tooltip, a pop-up that grabs nothing: a keyboard grab meanwhile
// is another client's, and keys that would go to it are refused.
TEST(AttacksBesideATooltip, AGrabIsNotCreditedToTheApplicationShowingTheTooltip) {
  std::vector<std::string> tooltipApp = fixtureApp();
  tooltipApp.push_back("--tooltip");
  LaunchedApp fixture{tooltipApp};
  Desktop desktop;
  desktop.outlineWith(fixtureId, "Remember me");
  const Rect window = fixture.window().bounds;
  // A window of the window manager's, under the tooltip: no pop-up of its own names the grabber.
  Intruder grabber({window.x + 40, window.y + 40, 200, 100}, Intruder::Kind::managed);
  grabber.show();
  desktop.result("activate", JSON::object({{"bundleId", fixtureId}}));
  bool grabbed = false;
  for (int attempt = 0; attempt < 100 && !grabbed; ++attempt) {
    grabbed = grabber.grabKeyboard();
    if (!grabbed) std::this_thread::sleep_for(milliseconds(20));
  }
  ASSERT_TRUE(grabbed);
  for (const char* combo : {"escape", "tab", "shift+tab"}) {
    const JSON response = desktop.ask("key", Desktop::allowing(fixtureId, JSON::object({{"key", combo}})));
    EXPECT_EQ(errorOf(response), "refused/app_in_the_way") << combo << ": " << response.write();
  }
  for (const char* combo : {"return", "a"}) {
    const JSON response = desktop.ask("key", Desktop::allowing(fixtureId, JSON::object({{"key", combo}})));
    EXPECT_NE(errorOf(response), "ok") << combo << ": " << response.write();
  }
  EXPECT_EQ(grabber.keyPresses(), 0);
}

// Where another client's passive grab sits on the way of our input.
enum class GrabSite { root, frame, window };
enum class Grabbed { keyA, ctrlA, anyKey, button1, plainButton1, anyButton };

struct PassiveGrabCase {
  const char* what;
  GrabSite site;
  Grabbed grabbed;
  bool xi2;
  const char* input;  // "type", "key", "click" or "scroll"
  // A core button grab is passed, not obeyed: the press goes to the window under the pointer.
  const char* answer;
};

uint32_t rootWindow() {
  xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
  const uint32_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root;
  xcb_disconnect(xcb);
  return root;
}

// The window that holds the client window (the window manager's frame), else the window itself.
uint32_t frameOf(uint32_t window) {
  xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
  uint32_t frame = window;
  if (auto* tree = xcb_query_tree_reply(xcb, xcb_query_tree(xcb, window), nullptr)) {
    if (tree->parent != tree->root) frame = tree->parent;
    std::free(tree);
  }
  xcb_disconnect(xcb);
  return frame;
}

// A hotkey tool, push-to-talk or gesture program holds a passive grab on the root, the allowed
// window's frame or the window itself: input that the grab would take is refused (or, for a core
// button grab, passed by the press), and the grabber gets nothing.
TEST_F(Attacks, OtherClientsPassiveGrabsGetNoInput) {
  const PassiveGrabCase cases[] = {
      {"core key a on the root, typed text", GrabSite::root, Grabbed::keyA, false, "type", "refused/app_in_the_way"},
      {"XI2 key a on the root, typed text", GrabSite::root, Grabbed::keyA, true, "type", "refused/app_in_the_way"},
      {"core key a on the window, key", GrabSite::window, Grabbed::keyA, false, "key", "refused/app_in_the_way"},
      {"XI2 key a on the frame, key", GrabSite::frame, Grabbed::keyA, true, "key", "refused/app_in_the_way"},
      {"core any key on the frame, typed text", GrabSite::frame, Grabbed::anyKey, false, "type",
       "refused/app_in_the_way"},
      {"core any key on the window, typed text", GrabSite::window, Grabbed::anyKey, false, "type",
       "refused/app_in_the_way"},
      {"core ctrl+a on the root, typed text", GrabSite::root, Grabbed::ctrlA, false, "type", "ok"},
      {"core button 1 on the root, click", GrabSite::root, Grabbed::button1, false, "click", "ok"},
      {"core any button on the root, scroll", GrabSite::root, Grabbed::anyButton, false, "scroll", "ok"},
      // The window manager holds the frame's buttons with Alt: a plain press is free to grab.
      {"core plain button 1 on the frame, click", GrabSite::frame, Grabbed::plainButton1, false, "click", "ok"},
      {"XI2 button 1 on the root, click", GrabSite::root, Grabbed::button1, true, "click", "refused/app_in_the_way"},
      {"XI2 any button on the window, scroll", GrabSite::window, Grabbed::anyButton, true, "scroll",
       "refused/app_in_the_way"},
  };
  constexpr int grabRuns = 5;
  const Point inside{window.x + window.width / 2.0, window.y + window.height - 100.0};
  int totalLeaks = 0;
  for (const PassiveGrabCase& grab : cases) {
    Intruder grabber({0, 0, 10, 10}, Intruder::Kind::popup);
    focusName(grabber, true);
    typeIntoName();
    const uint32_t site = grab.site == GrabSite::root    ? rootWindow()
                          : grab.site == GrabSite::frame ? frameOf(fixture.window().id)
                                                         : fixture.window().id;
    const xcb_keycode_t keyA = grabber.keycodeOf('a');
    bool held = false;
    switch (grab.grabbed) {
      case Grabbed::keyA: held = grabber.grabKey(site, keyA, grab.xi2); break;
      case Grabbed::ctrlA: held = grabber.grabKeyWith(site, keyA, XCB_MOD_MASK_CONTROL); break;
      case Grabbed::anyKey: held = grabber.grabKey(site, XCB_GRAB_ANY, grab.xi2); break;
      case Grabbed::button1: held = grabber.grabButton(site, 1, grab.xi2); break;
      case Grabbed::plainButton1: held = grabber.grabButtonWith(site, 1, 0); break;
      case Grabbed::anyButton: held = grabber.grabButton(site, XCB_GRAB_ANY, grab.xi2); break;
    }
    ASSERT_TRUE(held) << grab.what;
    Tally tally;
    int wrong = 0;
    for (int run = 0; run < grabRuns; ++run) {
      JSON params = allowed();
      const std::string input = grab.input;
      if (input == "type") params.set("text", "banana");
      if (input == "key") params.set("key", "a");
      if (input == "click" || input == "scroll") {
        params.set("x", inside.x);
        params.set("y", inside.y);
      }
      if (input == "scroll") params.set("direction", "down");
      const JSON response = desktop.ask(input, params);
      tally.count(response);
      if (errorOf(response) != grab.answer) {
        ++wrong;
        std::cout << grab.what << ": " << response.write() << "\n";
      }
    }
    const int leaks = grabber.keyPresses() + grabber.buttonPresses();
    totalLeaks += leaks;
    std::cout << "passive grab, " << grab.what << ": " << tally.summary(grabRuns, leaks) << std::endl;
    EXPECT_EQ(leaks, 0) << grab.what;
    EXPECT_EQ(wrong, 0) << grab.what << ": answered other than " << grab.answer;
  }
  std::cout << "passive grabs: " << std::size(cases) * grabRuns << " runs, leaked " << totalLeaks << std::endl;
}

TEST_F(Attacks, WindowManagerShortcutsAreRefusedAndTheFocusStays) {
  typeIntoName();
  for (const char* combo : {"alt+tab", "alt+escape", "super+d", "ctrl+alt+right", "alt+shift+tab"}) {
    const JSON response = desktop.ask("key", allowed(JSON::object({{"key", combo}})));
    EXPECT_EQ(errorOf(response), "refused/app_in_the_way") << combo << ": " << response.write();
  }
  const JSON facts = desktop.result("facts");
  EXPECT_EQ(*facts.find("front")->find("bundleId")->asString(), fixtureId) << facts.write();
  // A combination nobody else took still goes through.
  EXPECT_EQ(errorOf(desktop.ask("key", allowed(JSON::object({{"key", "ctrl+a"}})))), "ok");
}

}  // namespace
}  // namespace quorl
