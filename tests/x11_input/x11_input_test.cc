#include "platform/x11/input/x11_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "input/poster.h"
#include "platform/steady_clock.h"
#include "platform/x11/base/x_connection.h"
#include "platform/x11/input/xkb_keymap.h"
#include "protocol/cancellation.h"
#include "text/utf8.h"
#include "../fixtures/typing_probe.h"

namespace quorl {
namespace {

void setLayout(const std::string& layout) {
  ASSERT_EQ(std::system(("setxkbmap " + layout).c_str()), 0) << layout;
}

class X11InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_ = XConnection::open();
    ASSERT_NE(connection_, nullptr) << "no X display";
    input_ = std::make_unique<X11Input>(connection_.get());
    poster_ = std::make_unique<Poster>(*input_, clock_);
  }
  void TearDown() override { setLayout("us"); }

  // Types as the "type" command does: in pieces, each one key event with its text, the guard's
  // facts (secure input among them) read before each.
  void type(const std::string& text, const TypingProbe& probe) {
    for (const TextPiece& piece : textPieces(text, 20)) {
      ASSERT_EQ(piece.kind, TextPiece::Kind::text);
      ASSERT_FALSE(input_->secureInputOn());
      poster_->type(piece.text, {probe.pid()});
    }
  }
  void key(const std::string& combo, const TypingProbe& probe) {
    const std::optional<KeyStroke> stroke = keyStroke(combo, currentLayoutKeyCodes(*input_));
    ASSERT_TRUE(stroke.has_value()) << combo;
    poster_->key(*stroke, {probe.pid()});
  }

  std::unique_ptr<XConnection> connection_;
  std::unique_ptr<X11Input> input_;
  SteadyClock clock_;
  std::unique_ptr<Poster> poster_;
  Cancellation notCancelled_;
};

TEST(X11InputWithoutServer, PostsNothingAndReadsNothing) {
  X11Input input(nullptr);
  EXPECT_FALSE(input.post(MouseEvent{}));
  EXPECT_FALSE(input.post(KeyEvent{}));
  EXPECT_FALSE(input.post(KeyEvent{.down = true, .keyCode = 0, .flags = 0, .text = "a"}));
  EXPECT_FALSE(input.post(ScrollEvent{.unit = ScrollUnit::line, .wheel1 = 1, .wheel2 = 0}));
  EXPECT_EQ(input.pointerLocation(), std::nullopt);
  EXPECT_EQ(input.secondsSinceLastInput(), 0);
  EXPECT_FALSE(input.secureInputOn());
  EXPECT_EQ(input.keyCharacter(0), std::nullopt);
}

TEST_F(X11InputTest, MovesThePointerAndCountsItAsInput) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_GE(input_->secondsSinceLastInput(), 1.0);
  ASSERT_TRUE(input_->post(MouseEvent{.type = MouseEvent::Type::moved, .position = {123, 456}}));
  EXPECT_EQ(input_->pointerLocation(), (Point{123, 456}));
  EXPECT_LT(input_->secondsSinceLastInput(), 0.5);
}

TEST_F(X11InputTest, SecureInputIsOnWhileAnotherClientGrabsTheKeyboard) {
  EXPECT_FALSE(input_->secureInputOn());
  // A second client, as a password prompt would be.
  std::unique_ptr<XConnection> prompt = XConnection::open();
  xcb_connection_t* xcb = prompt->xcb();
  XcbReply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(
      xcb, xcb_grab_keyboard(xcb, 0, prompt->root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
  ASSERT_TRUE(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);
  EXPECT_TRUE(input_->secureInputOn());
  xcb_ungrab_keyboard(xcb, XCB_CURRENT_TIME);
  XcbReply<xcb_get_input_focus_reply_t> done(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
  EXPECT_FALSE(input_->secureInputOn());
}

TEST_F(X11InputTest, KeyCharacterFollowsTheLayout) {
  struct Case {
    uint16_t keyCode;
    std::optional<std::string> us;
    std::optional<std::string> de;
  };
  const Case cases[] = {
      {0, "a", "a"},           {6, "z", "y"},        {16, "y", "z"},      {18, "1", "1"},
      {41, ";", "ö"},          {39, "'", "ä"},       {33, "[", "ü"},      {27, "-", "ß"},
      {24, "=", std::nullopt /* dead acute */},      {50, "`", std::nullopt /* dead circumflex */},
      {49, " ", " "},          {36, "\r", "\r"},     {48, "\t", "\t"},    {122, std::nullopt, std::nullopt},
      {123, std::nullopt, std::nullopt},             {56, std::nullopt, std::nullopt},
  };
  setLayout("us");
  for (const Case& c : cases) EXPECT_EQ(input_->keyCharacter(c.keyCode), c.us) << "us " << c.keyCode;
  setLayout("de");
  for (const Case& c : cases) EXPECT_EQ(input_->keyCharacter(c.keyCode), c.de) << "de " << c.keyCode;
}

TEST_F(X11InputTest, ClicksWithEitherButton) {
  TypingProbe probe;
  poster_->click(TypingProbe::center(probe.box), false, 1, {probe.pid()});
  const std::optional<JSON> left = probe.waitFor([](const JSON& line) { return line.find("button") != nullptr; });
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(left->find("button")->asInt(), 1);
  EXPECT_EQ(left->find("x")->asDouble(), TypingProbe::center(probe.box).x);
  poster_->click(TypingProbe::center(probe.box), true, 1, {probe.pid()});
  const std::optional<JSON> right = probe.waitFor([](const JSON& line) { return line.find("button") != nullptr; });
  ASSERT_TRUE(right.has_value());
  EXPECT_EQ(right->find("button")->asInt(), 3);
  // X11 has no click count: the application makes a double click of two clicks in quick succession.
  poster_->click(TypingProbe::center(probe.box), false, 2, {probe.pid()});
  EXPECT_TRUE(probe.waitFor([](const JSON& line) { return line.find("double") != nullptr; }).has_value());
}

// A drag holds the button down while it moves: the slider's knob follows it.
TEST_F(X11InputTest, DragsASlider) {
  TypingProbe probe;
  const double y = TypingProbe::center(probe.slider).y;
  // The knob starts at the left end, at value 0.
  poster_->drag({probe.slider.x + 6, y}, {probe.slider.x + probe.slider.width / 2, y}, notCancelled_, {probe.pid()});
  const double value = probe.settledValue("slider");
  EXPECT_GT(value, 35);
  EXPECT_LT(value, 65);
}

// Text typed exactly, whatever the layout: characters of the layout (some of them behind shift
// or the third level), capitals and accented letters it lacks, other scripts and emoji.
class TypingTest : public X11InputTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TypingTest, TypesTextExactly) {
  setLayout(GetParam());
  TypingProbe probe;
  poster_->click(TypingProbe::center(probe.entry), false, 1, {probe.pid()});
  const std::string text =
      "Hello, World! yz YZ @{}[]|~ 1+1=2; Grüße ÄÖÜ àéîõù ÆØÅ Ĳ ŁŚŹ Ωμέγα Привет ΣΑΣ 日本語 한국어 עברית "
      "😀🎉👍🏽 👩‍💻 🇩🇪 e\u0301 €£¥";
  type(text, probe);
  EXPECT_EQ(probe.waitForText(text), text);
}

INSTANTIATE_TEST_SUITE_P(Layouts, TypingTest, ::testing::Values("us", "de"));

// More characters than the spare keys hold at once (Xvfb's keymap has 19 keys without symbols):
// the least recently used keys are bound anew.
TEST_F(X11InputTest, TypesMoreCharactersThanThereAreSpareKeys) {
  std::string text;
  for (char32_t character = 0x4E00; character < 0x4E00 + 200; ++character) appendScalar(text, character);
  TypingProbe probe;
  poster_->click(TypingProbe::center(probe.entry), false, 1, {probe.pid()});
  type(text, probe);
  const std::string typed = probe.waitForText(text, 20);
  const size_t same = std::mismatch(typed.begin(), typed.end(), text.begin(), text.end()).first - typed.begin();
  EXPECT_EQ(typed, text) << "the same up to byte " << same << " of " << text.size() << ", then "
                         << typed.substr(same, 12) << " for " << text.substr(same, 12);
}

TEST_F(X11InputTest, SpareKeysAreGivenBackOnceTypingStops) {
  const std::optional<CoreKeyMapping> before = CoreKeyMapping::read(connection_->xcb());
  TypingProbe probe;
  poster_->click(TypingProbe::center(probe.entry), false, 1, {probe.pid()});
  type("ÆØÅ ✓", probe);
  ASSERT_EQ(probe.waitForText("ÆØÅ ✓"), "ÆØÅ ✓");
  EXPECT_NE(CoreKeyMapping::read(connection_->xcb()), before);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(CoreKeyMapping::read(connection_->xcb()), before);
}

// An application reads its keys with the keymap of the moment it reads them: the spare keys
// stay bound until it has read them, even when that is long after the typing.
TEST_F(X11InputTest, SpareKeysWaitForTheApplicationToReadThem) {
  TypingProbe probe;
  poster_->click(TypingProbe::center(probe.entry), false, 1, {probe.pid()});
  ASSERT_EQ(kill(probe.pid(), SIGSTOP), 0);
  type("ÆØÅ ✓ Ωμέγα", probe);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(kill(probe.pid(), SIGCONT), 0);
  EXPECT_EQ(probe.waitForText("ÆØÅ ✓ Ωμέγα"), "ÆØÅ ✓ Ωμέγα");
}

TEST_F(X11InputTest, KeyCombinationsPressTheSameKeysOnEveryLayout) {
  for (const char* layout : {"us", "de"}) {
    setLayout(layout);
    TypingProbe probe;
    poster_->click(TypingProbe::center(probe.entry), false, 1, {probe.pid()});
    type("old text", probe);
    ASSERT_EQ(probe.waitForText("old text"), "old text");
    key("ctrl+a", probe);
    type("new", probe);
    EXPECT_EQ(probe.waitForText("new"), "new") << layout;
    key("shift+arrowleft", probe);
    key("delete", probe);
    EXPECT_EQ(probe.waitForText("ne"), "ne") << layout;
  }
}

TEST_F(X11InputTest, ScrollsAListByLinesAndByPixels) {
  TypingProbe probe;
  poster_->move(TypingProbe::center(probe.list));
  clock_.sleep(0.1);

  // Lines: one wheel step each; GTK 3 moves pow(page, 2/3) a step.
  poster_->scroll(3, true, true, -1, notCancelled_, {probe.pid()});
  const double page = *probe.waitFor([](const JSON& line) { return line.find("page") != nullptr; })->find("page")->asDouble();
  EXPECT_NEAR(probe.settledValue("vscroll"), 3 * std::pow(page, 2.0 / 3.0), 1);
  poster_->scroll(3, true, true, 1, notCancelled_, {probe.pid()});
  EXPECT_NEAR(probe.settledValue("vscroll"), 0, 1);

  // Pixels: about the distance asked, in both directions and on both axes.
  for (const int pixels : {100, 400, 1000}) {
    poster_->scroll(pixels, false, true, -1, notCancelled_, {probe.pid()});
    const double scrolled = probe.settledValue("vscroll");
    EXPECT_GT(scrolled, 0.6 * pixels) << pixels;
    EXPECT_LT(scrolled, 1.4 * pixels) << pixels;
    poster_->scroll(pixels, false, true, 1, notCancelled_, {probe.pid()});
    EXPECT_NEAR(probe.settledValue("vscroll"), 0, 1);
  }
  poster_->scroll(300, false, false, -1, notCancelled_, {probe.pid()});
  const double right = probe.settledValue("hscroll");
  EXPECT_GT(right, 0.6 * 300);
  EXPECT_LT(right, 1.4 * 300);
  poster_->scroll(300, false, false, 1, notCancelled_, {probe.pid()});
  EXPECT_NEAR(probe.settledValue("hscroll"), 0, 1);
}

}  // namespace
}  // namespace quorl
