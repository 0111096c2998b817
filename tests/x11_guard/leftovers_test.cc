// What the binary leaves behind on the X server, read from the server itself: no button or key
// held down and no spare key left bound once it ends, however it ends (its host gone mid-drag,
// a signal, a kill); and no focus taken from the person's window by the answers.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../fixtures/launched_app.h"
#include "../x11_e2e/desktop.h"
#include "platform/x11/input/xkb_keymap.h"

namespace quorl {
namespace {

using std::chrono::milliseconds;

// Characters no key of the US layout types: each needs a spare key bound for it.
constexpr const char* unusualText = "東京€";

// The state of the X server's input as anyone can read it.
struct InputState {
  uint16_t buttons = 0;
  bool anyKeyDown = false;
  std::optional<CoreKeyMapping> mapping;
  bool spareKeysMarked = false;
};

InputState inputState() {
  std::unique_ptr<XConnection> connection = XConnection::open();
  xcb_connection_t* xcb = connection->xcb();
  InputState state;
  XcbReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, connection->root()), nullptr));
  state.buttons = pointer ? pointer->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3) : 0xFFFF;
  XcbReply<xcb_query_keymap_reply_t> keys(xcb_query_keymap_reply(xcb, xcb_query_keymap(xcb), nullptr));
  for (const uint8_t bits : keys->keys) state.anyKeyDown = state.anyKeyDown || bits != 0;
  state.mapping = CoreKeyMapping::read(xcb);
  XcbReply<xcb_list_properties_reply_t> properties(
      xcb_list_properties_reply(xcb, xcb_list_properties(xcb, connection->root()), nullptr));
  const xcb_atom_t* atoms = xcb_list_properties_atoms(properties.get());
  for (int i = 0; i < xcb_list_properties_atoms_length(properties.get()); ++i) {
    XcbReply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(xcb, xcb_get_atom_name(xcb, atoms[i]), nullptr));
    const std::string text(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
    state.spareKeysMarked = state.spareKeysMarked || text.starts_with("_QUORL_SPARE_KEYS_");
  }
  return state;
}

class Leftovers : public ::testing::Test {
 protected:
  LaunchedApp fixture{fixtureApp()};
  const std::optional<CoreKeyMapping> mappingBefore = inputState().mapping;
  Rect window = fixture.window().bounds;

  // Types the unusual text into the Name field through `desktop`, binding spare keys.
  static void typeUnusual(Desktop& desktop) {
    const std::string outline = desktop.outlineWith(fixtureId, "Remember me");
    JSON params = Desktop::allowing(fixtureId, JSON::object({{"text", unusualText}}));
    params.set("ref", refOf(outline, R"(- text field "Name" \[ref=\d+\].*)"));
    desktop.result("type", params);
  }

  void expectNothingLeft(const std::string& when) {
    // A press that the window manager holds (its click-to-focus grab) is handed on a moment
    // later, with the release queued behind it.
    InputState after = inputState();
    for (int attempt = 0; attempt < 20 && after.buttons != 0; ++attempt) {
      std::this_thread::sleep_for(milliseconds(50));
      after = inputState();
    }
    EXPECT_EQ(after.buttons, 0) << when;
    EXPECT_FALSE(after.anyKeyDown) << when;
    EXPECT_EQ(after.mapping, mappingBefore) << when << ": a spare key is still bound";
    EXPECT_FALSE(after.spareKeysMarked) << when;
  }
};

TEST_F(Leftovers, TheHostLeavingMidDragLeavesNoButtonDownAndNoKeyBound) {
  for (int delay = 0; delay <= 280; delay += 40) {
    Desktop desktop;
    typeUnusual(desktop);
    JSON drag = Desktop::allowing(fixtureId);
    drag.set("cmd", "drag");
    drag.set("id", 1);
    drag.set("from", JSON::object({{"x", window.x + window.width / 2}, {"y", window.y + window.height - 150}}));
    drag.set("to", JSON::object({{"x", window.x + window.width / 2}, {"y", window.y + window.height - 40}}));
    desktop.session().send(drag.write());
    std::this_thread::sleep_for(milliseconds(delay));
    desktop.session().closeInput();
    EXPECT_EQ(desktop.session().exitStatus(10), 0) << "closed after " << delay << " ms";
    expectNothingLeft("closed after " + std::to_string(delay) + " ms");
  }
}

TEST_F(Leftovers, SigtermAndSigintReleaseEverything) {
  for (const int signal : {SIGTERM, SIGINT}) {
    Desktop desktop;
    typeUnusual(desktop);
    kill(desktop.session().pid(), signal);
    EXPECT_EQ(desktop.session().exitStatus(10), 128 + signal);
    expectNothingLeft("signal " + std::to_string(signal));
  }
}

TEST_F(Leftovers, ASpareKeyAKilledProcessLeftIsReclaimedByTheNextOne) {
  {
    Desktop killed;
    typeUnusual(killed);
    ASSERT_TRUE(inputState().spareKeysMarked);
    kill(killed.session().pid(), SIGKILL);
    ASSERT_TRUE(killed.session().exitStatus(10).has_value());
  }
  EXPECT_NE(inputState().mapping, mappingBefore);
  Desktop next;
  next.result("hello");
  expectNothingLeft("after the next process started");
}

TEST_F(Leftovers, KeysAndButtonsAKilledProcessHeldAreLetGoByTheNextOne) {
  // A killed process's mark, as it leaves it mid-key and mid-drag: Shift held, and button 1.
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  std::unique_ptr<XConnection> connection = XConnection::open();
  xcb_connection_t* xcb = connection->xcb();
  constexpr xcb_keycode_t shift = 50;
  const std::vector<uint32_t> held{shift, 0x100 + 1};
  const std::string mark = "_QUORL_HELD_" + std::to_string(dead);
  XcbReply<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 0, static_cast<uint16_t>(mark.size()), mark.data()), nullptr));
  xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, connection->root(), atom->atom, XCB_ATOM_CARDINAL, 32,
                      static_cast<uint32_t>(held.size()), held.data());
  xcb_test_fake_input(xcb, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection->root(), 1, 1, 0);
  xcb_test_fake_input(xcb, XCB_KEY_PRESS, shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(xcb, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  std::free(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
  ASSERT_TRUE(inputState().anyKeyDown);
  Desktop next;
  next.result("hello");
  expectNothingLeft("after the next process started");
  XcbReply<xcb_get_property_reply_t> left(xcb_get_property_reply(
      xcb, xcb_get_property(xcb, 0, connection->root(), atom->atom, XCB_ATOM_CARDINAL, 0, 16), nullptr));
  EXPECT_EQ(left->type, XCB_ATOM_NONE) << "the mark is still there";
}

TEST_F(Leftovers, AnswersDoNotTakeTheFocusFromThePersonsWindow) {
  Desktop desktop;
  typeUnusual(desktop);
  xcb_connection_t* watcher = xcb_connect(nullptr, nullptr);
  const uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
  xcb_change_window_attributes(watcher, fixture.window().id, XCB_CW_EVENT_MASK, &mask);
  std::free(xcb_get_input_focus_reply(watcher, xcb_get_input_focus(watcher), nullptr));
  for (int i = 0; i < 10; ++i) desktop.result("facts");
  std::free(xcb_get_input_focus_reply(watcher, xcb_get_input_focus(watcher), nullptr));
  int focusEvents = 0;
  while (xcb_generic_event_t* event = xcb_poll_for_event(watcher)) {
    const uint8_t type = event->response_type & 0x7F;
    focusEvents += type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT;
    std::free(event);
  }
  xcb_disconnect(watcher);
  EXPECT_EQ(focusEvents, 0);
}

}  // namespace
}  // namespace quorl
