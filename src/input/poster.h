#pragma once

// The one object that posts synthetic pointer and keyboard events, with the fixed pauses between
// the events of a click, drag, key press, scroll or piece of typing. It decides nothing: the
// commands settle what is allowed before they call it, and name the processes the input is for:
// each event goes out only if it still reaches one of them when it is posted (`Input::postFor`),
// and the first that would not ends the operation with `WentElsewhere`, after releasing what it
// pressed. It remembers when it last posted and where it last put the pointer, for the facts
// snapshot.

#include <cstdint>
#include <optional>
#include <string_view>

#include "input/keys.h"
#include "platform/platform.h"
#include "protocol/cancellation.h"
#include "screen/geometry.h"

namespace quorl {

// Thrown when an event would have reached a process outside the receivers; that event was not
// posted.
struct WentElsewhere {
  // The process that would have taken it, when known.
  std::optional<int32_t> receiver;
};

class Poster {
 public:
  Poster(Input& input, Clock& clock);

  void click(Point at, bool right, int64_t count, const Receivers& to);
  // Throws the cancellation error; the button is released first.
  void drag(Point from, Point to, const Cancellation& cancel, const Receivers& receivers);
  // Answers whether the key could be pressed (false when the platform could not make its press).
  bool key(const KeyStroke& stroke, const Receivers& to);
  // Puts the pointer at `to` unless it is already there.
  void move(Point to);
  // Throws the cancellation error before a chunk; chunks already posted stay posted.
  void scroll(int64_t amount, bool lines, bool vertical, int sign, const Cancellation& cancel, const Receivers& to);
  // One text piece, sent as the Unicode string of one key-down/key-up pair. Answers whether it
  // was sent: false when the platform could not make the events (nothing of it was typed).
  bool type(std::string_view chunk, const Receivers& to);

  // Clock time of the last successful post.
  std::optional<double> lastPost() const { return lastPost_; }
  std::optional<Point> lastPointer() const { return lastPointer_; }
  // "forget": the facts lose the agent pointer until the next pointer post.
  void forgetPointer() { lastPointer_.reset(); }

 private:
  // Posts one event for `to`; a successful post is the agent's latest input. Throws
  // WentElsewhere when the event would have reached another process.
  // Answers whether it was posted.
  bool post(const InputEvent& event, const Receivers& to);

  Input& input_;
  Clock& clock_;
  std::optional<double> lastPost_;
  std::optional<Point> lastPointer_;
};

// The current keyboard layout: each lower-case character to the lowest key code (0 to 127) that
// types it with no modifier.
KeyCodeMap currentLayoutKeyCodes(Input& input);

}  // namespace quorl
