#include "input/poster.h"

#include "text/unicode_text.h"
#include "text/utf8.h"

namespace quorl {

namespace {

constexpr double ms = 0.001;

MouseEvent mouse(MouseEvent::Type type, MouseButton button, Point at, int64_t clickState = 0) {
  return MouseEvent{.type = type, .button = button, .position = at, .clickState = clickState};
}

}  // namespace

Poster::Poster(Input& input, Clock& clock) : input_(input), clock_(clock) {}

bool Poster::post(const InputEvent& event, const Receivers& to) {
  const Delivery delivery = input_.postFor(event, to);
  // An event the platform cannot create is skipped; the sequence and its pauses go on.
  if (delivery.outcome == Delivery::Outcome::posted) lastPost_ = clock_.now();
  if (delivery.outcome == Delivery::Outcome::elsewhere) throw WentElsewhere{delivery.receiver};
  return delivery.outcome == Delivery::Outcome::posted;
}

void Poster::click(Point at, bool right, int64_t count, const Receivers& to) {
  post(mouse(MouseEvent::Type::moved, MouseButton::left, at), to);
  lastPointer_ = at;
  clock_.sleep(40 * ms);
  const MouseButton button = right ? MouseButton::right : MouseButton::left;
  const int64_t clicks = count >= 2 ? 2 : 1;
  for (int64_t state = 1; state <= clicks; ++state) {
    post(mouse(MouseEvent::Type::down, button, at, state), to);
    clock_.sleep(15 * ms);
    post(mouse(MouseEvent::Type::up, button, at, state), to);
    clock_.sleep(15 * ms);
    clock_.sleep(30 * ms);
  }
}

void Poster::drag(Point from, Point to, const Cancellation& cancel, const Receivers& receivers) {
  post(mouse(MouseEvent::Type::moved, MouseButton::left, from), receivers);
  lastPointer_ = from;
  clock_.sleep(40 * ms);
  post(mouse(MouseEvent::Type::down, MouseButton::left, from), receivers);
  // Whatever happens, the button does not stay pressed: a cancelled drag drops where it got to.
  const auto checkOrRelease = [&] {
    if (!cancel.isCancelled()) return;
    post(mouse(MouseEvent::Type::up, MouseButton::left, lastPointer_.value_or(from)), receivers);
    cancel.check();
  };
  checkOrRelease();
  constexpr int steps = 15;
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const Point p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
    post(mouse(MouseEvent::Type::dragged, MouseButton::left, p), receivers);
    lastPointer_ = p;
    clock_.sleep(16 * ms);
    if (i < steps) checkOrRelease();
  }
  post(mouse(MouseEvent::Type::up, MouseButton::left, to), receivers);
  lastPointer_ = to;
}

bool Poster::key(const KeyStroke& stroke, const Receivers& to) {
  // The release follows the press at once: a key held over a pause would repeat if the process
  // were stopped in it.
  const bool pressed =
      post(KeyEvent{.down = true, .keyCode = stroke.keyCode, .flags = stroke.flags, .text = std::nullopt}, to);
  post(KeyEvent{.down = false, .keyCode = stroke.keyCode, .flags = stroke.flags, .text = std::nullopt}, to);
  clock_.sleep(20 * ms);
  return pressed;
}

void Poster::move(Point to) {
  if (lastPointer_ == to) return;
  // A move presses nothing: it goes wherever the point is.
  if (input_.post(mouse(MouseEvent::Type::moved, MouseButton::left, to))) lastPost_ = clock_.now();
  lastPointer_ = to;
}

void Poster::scroll(int64_t amount, bool lines, bool vertical, int sign, const Cancellation& cancel,
                    const Receivers& to) {
  const int64_t chunk = lines ? 10 : 200;
  for (int64_t remaining = amount; remaining > 0; remaining -= chunk) {
    cancel.check();
    const auto step = static_cast<int32_t>(std::min(remaining, chunk) * sign);
    post(ScrollEvent{.unit = lines ? ScrollUnit::line : ScrollUnit::pixel,
                     .wheel1 = vertical ? step : 0,
                     .wheel2 = vertical ? 0 : step},
         to);
    clock_.sleep(20 * ms);
  }
}

bool Poster::type(std::string_view chunk, const Receivers& to) {
  const std::string text(chunk);
  const bool typed = post(KeyEvent{.down = true, .keyCode = 0, .flags = 0, .text = text}, to);
  post(KeyEvent{.down = false, .keyCode = 0, .flags = 0, .text = text}, to);
  clock_.sleep(8 * ms);
  return typed;
}

KeyCodeMap currentLayoutKeyCodes(Input& input) {
  KeyCodeMap map;
  for (uint16_t code = 0; code < 128; ++code) {
    const auto typed = input.keyCharacter(code);
    if (!typed || utf16Length(*typed) != 1) continue;  // one scalar of the basic multilingual plane
    std::string lower = lowerCased(*typed);
    if (graphemeCount(lower) != 1) continue;
    const char32_t first = decodeScalar(lower, 0).value;
    if (isWhiteSpace(first) || first < 32) continue;
    map.emplace(std::move(lower), code);  // the lowest key code wins: emplace keeps the first
  }
  return map;
}

}  // namespace quorl
