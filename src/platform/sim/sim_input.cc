#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "platform/ax_names.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_target.h"
#include "platform/sim/us_layout.h"
#include "text/number_text.h"
#include "text/unicode_text.h"

namespace quorl {
namespace {

constexpr uint64_t shiftFlag = 0x20000;
constexpr uint64_t shortcutFlags = 0x40000 | 0x80000 | 0x100000;  // control, option, command

bool isTextInput(const SimNode& node) {
  static const std::set<std::string_view, std::less<>> roles = {ax_role::textField, ax_role::textArea,
                                                                ax_role::comboBox, ax_role::searchField};
  return roles.contains(node.role);
}

bool isSecure(const SimNode& node) { return isTextInput(node) && node.subrole == ax_role::secureTextField; }

bool isToggle(const SimNode& node) {
  return node.role == ax_role::checkBox || node.role == ax_role::switchControl || node.role == ax_role::toggle;
}

// What a click at `node` acts on: the nearest element, itself or above it, that reacts to a click.
SimNode* clickTarget(SimNode* node) {
  static const std::set<std::string_view, std::less<>> roles = {
      ax_role::button, ax_role::link, ax_role::menuButton, ax_role::popUpButton,
      ax_role::menuItem, ax_role::radioButton, ax_role::row, ax_role::disclosureTriangle,
      ax_role::checkBox, ax_role::switchControl, ax_role::toggle, ax_role::slider};
  for (; node && node->parent; node = node->parent) {
    if (isTextInput(*node) || roles.contains(node->role)) return node;
  }
  return nullptr;
}

bool isWithin(const SimNode* node, const SimNode* ancestor) {
  for (; node; node = node->parent) {
    if (node == ancestor) return true;
  }
  return false;
}

std::string pointText(Point point) { return fmt(point.x) + "," + fmt(point.y); }

std::string characters(size_t count) { return std::to_string(count) + (count == 1 ? " character" : " characters"); }

std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// The text a plain key press types: a printable character of the layout, honouring shift.
std::optional<char> typedCharacter(const KeyEvent& event) {
  if (event.flags & shortcutFlags) return std::nullopt;
  std::optional<char> c = usLayoutCharacter(event.keyCode, event.flags & shiftFlag);
  if (!c || static_cast<unsigned char>(*c) < 0x20) return std::nullopt;
  return c;
}

}  // namespace

bool SimDesktop::post(const InputEvent& event) {
  std::lock_guard lock(mutex_);
  return postLocked(event);
}

bool SimDesktop::postLocked(const InputEvent& event) {
  if (eventsFail_) return false;
  lastInputAt_ = clockNow();
  if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
    static const char* types[] = {"moved", "down", "up", "dragged"};
    std::string line = std::string("mouse ") + types[static_cast<int>(mouse->type)];
    if (mouse->type == MouseEvent::Type::down || mouse->type == MouseEvent::Type::up) {
      line += mouse->button == MouseButton::left ? " left" : " right";
    }
    line += " " + pointText(mouse->position);
    if (mouse->clickState != 0) line += " click " + std::to_string(mouse->clickState);
    record(std::move(line));
    mouseEffect(*mouse);
  } else if (const auto* key = std::get_if<KeyEvent>(&event)) {
    std::string line = key->down ? "key down" : "key up";
    if (typesIntoSecureField(*key)) {
      line += " secure (" + characters(key->text ? graphemeCount(*key->text) : 1) + ")";
    } else {
      line += " " + std::to_string(key->keyCode) + " flags " + hex(key->flags);
      if (key->text) line += " text " + JSON(*key->text).write();
    }
    record(std::move(line));
    if (key->down) keyEffect(*key);
  } else {
    const auto& scroll = std::get<ScrollEvent>(event);
    record(std::string("scroll ") + (scroll.unit == ScrollUnit::line ? "line " : "pixel ") +
           std::to_string(scroll.wheel1) + "," + std::to_string(scroll.wheel2) + " at " +
           (scene_.pointer ? pointText(*scene_.pointer) : "nowhere"));
  }
  return true;
}

std::optional<std::optional<int32_t>> SimDesktop::pressReceiver(const InputEvent& event) {
  if (const auto* key = std::get_if<KeyEvent>(&event)) {
    if (!key->down) return std::nullopt;
    return scene_.frontPid;
  }
  std::optional<Point> at = scene_.pointer;
  if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
    if (mouse->type != MouseEvent::Type::down && mouse->type != MouseEvent::Type::dragged) return std::nullopt;
    at = mouse->position;
  }
  SimWindow* window = at ? windowAt(*at, std::nullopt) : nullptr;
  return window ? std::optional<int32_t>(window->pid) : std::optional<int32_t>();
}

Delivery SimDesktop::postFor(const InputEvent& event, const Receivers& receivers) {
  std::lock_guard lock(mutex_);
  if (eventsFail_) return Delivery{Delivery::Outcome::notCreated, std::nullopt};
  if (std::optional<std::optional<int32_t>> receiver = pressReceiver(event)) {
    if (!*receiver || std::find(receivers.begin(), receivers.end(), **receiver) == receivers.end()) {
      record("held back: " + (*receiver ? "pid " + std::to_string(**receiver) : std::string("no receiver")));
      // A drag stops short of the other window: its button is let go where the pointer is.
      const auto* mouse = std::get_if<MouseEvent>(&event);
      if (mouse && mouse->type == MouseEvent::Type::dragged && scene_.pointer) {
        postLocked(MouseEvent{.type = MouseEvent::Type::up, .button = MouseButton::left, .position = *scene_.pointer});
      }
      return Delivery{Delivery::Outcome::elsewhere, *receiver};
    }
  }
  return Delivery{postLocked(event) ? Delivery::Outcome::posted : Delivery::Outcome::notCreated, std::nullopt};
}

void SimDesktop::releaseAll() {
  std::lock_guard lock(mutex_);
  pressed_.reset();
  eventsFail_ = true;
  record("released all");
}

bool SimDesktop::typesIntoSecureField(const KeyEvent& event) {
  SimNode* focus = focusedNode();
  if (!focus || !isSecure(*focus)) return false;
  return event.text ? !event.text->empty() : typedCharacter(event).has_value();
}

void SimDesktop::mouseEffect(const MouseEvent& event) {
  scene_.pointer = event.position;
  if (event.type == MouseEvent::Type::down) {
    pressed_.reset();
    SimWindow* window = windowAt(event.position, std::nullopt);
    if (!window) return;
    // A click brings its window, and with it its application, to the front.
    if (SimApp* app = appOf(*window); app && scene_.frontPid != app->pid) bringToFront(*app);
    raise(*window);
    if (event.button == MouseButton::left) pressed_ = deepestAt(*window->root, event.position)->shared_from_this();
  } else if (event.type == MouseEvent::Type::up) {
    std::shared_ptr<SimNode> pressed = pressed_.lock();
    pressed_.reset();
    if (event.button != MouseButton::left || !pressed || !alive(*pressed)) return;
    SimNode* target = clickTarget(pressed.get());
    SimWindow* window = windowAt(event.position, std::nullopt);
    // Released outside what was pressed: the click is abandoned, as on a real button.
    if (target && window && isWithin(deepestAt(*window->root, event.position), target)) click(*target);
  }
}

void SimDesktop::click(SimNode& node) {
  if (!node.enabled) return;
  if (isTextInput(node)) {
    if (setFocus(node, true)) record("focus " + describe(node));
  } else if (isToggle(node)) {
    bool on = node.value && std::get_if<double>(&*node.value) && std::get<double>(*node.value) != 0;
    node.value = on ? 0.0 : 1.0;
    record("toggle " + describe(node) + " to " + (on ? "0" : "1"));
  } else if (node.role == ax_role::radioButton || node.role == ax_role::row) {
    if (node.parent) {
      for (auto& sibling : node.parent->children) {
        if (sibling->role != node.role) continue;
        sibling->selected = false;
        if (node.role == ax_role::radioButton) sibling->value = 0.0;
      }
      if (node.role == ax_role::row) setFocus(*node.parent, true);
    }
    node.selected = true;
    if (node.role == ax_role::radioButton) node.value = 1.0;
    record("select " + describe(node));
  } else if (node.role == ax_role::disclosureTriangle) {
    node.expanded = !node.expanded.value_or(false);
    record((*node.expanded ? "expand " : "collapse ") + describe(node));
  } else {
    record("press " + describe(node));
  }
}

void SimDesktop::keyEffect(const KeyEvent& event) {
  SimNode* focus = focusedNode();
  if (event.text) {
    if (focus) insertText(*focus, *event.text);
    return;
  }
  if (event.flags & shortcutFlags) return;
  std::optional<char> c = usLayoutCharacter(event.keyCode, event.flags & shiftFlag);
  if (!c) return;
  if (*c == '\t') {
    moveFocus(event.flags & shiftFlag);
  } else if ((*c == '\r' || *c == '\x03') && focus && focus->role == ax_role::textArea) {
    insertText(*focus, "\n");
  } else if (*c == '\b' && focus && isTextInput(*focus) && focus->enabled) {
    std::string* text = focus->value ? std::get_if<std::string>(&*focus->value) : nullptr;
    if (!text || text->empty()) return;
    size_t last = 0;
    for (size_t at = 0; at < text->size(); at = graphemeEnd(*text, at)) last = at;
    text->resize(last);
    record("delete 1 character from " + describe(*focus));
  } else if (static_cast<unsigned char>(*c) >= 0x20 && focus) {
    insertText(*focus, std::string(1, *c));
  }
}

void SimDesktop::insertText(SimNode& field, const std::string& text) {
  if (!isTextInput(field) || !field.enabled || text.empty()) return;
  std::string* value = field.value ? std::get_if<std::string>(&*field.value) : nullptr;
  field.value = (value ? *value : std::string()) + text;
  if (isSecure(field)) record("type " + characters(graphemeCount(text)) + " into " + describe(field));
  else record("type " + JSON(text).write() + " into " + describe(field));
}

void SimDesktop::moveFocus(bool backwards) {
  SimApp* front = scene_.frontPid ? appOf(*scene_.frontPid) : nullptr;
  if (!front) return;
  SimNode* focus = focusedNode();
  SimWindow* window = focus ? focus->window : nullptr;
  for (auto& candidate : scene_.windows) {
    if (!window && appOf(*candidate) == front && visible(*candidate)) window = candidate.get();
  }
  if (!window) return;
  // The keyboard loop: text inputs, lists and tables, in reading order.
  std::vector<SimNode*> stops;
  std::function<void(SimNode&)> collect = [&](SimNode& node) {
    bool stop = isTextInput(node) || node.role == ax_role::list || node.role == ax_role::table ||
                node.role == ax_role::outline;
    if (stop && node.enabled && node.focusable) stops.push_back(&node);
    for (auto& child : node.children) collect(*child);
  };
  collect(*window->root);
  if (stops.empty()) return;
  auto current = std::find(stops.begin(), stops.end(), focus);
  size_t index;
  if (current == stops.end()) index = backwards ? stops.size() - 1 : 0;
  else index = (static_cast<size_t>(current - stops.begin()) + (backwards ? stops.size() - 1 : 1)) % stops.size();
  setFocus(*stops[index], true);
  record("focus " + describe(*stops[index]));
}

// --- the rest of Input ---

std::optional<Point> SimDesktop::pointerLocation() {
  std::lock_guard lock(mutex_);
  return scene_.pointer;
}

double SimDesktop::secondsSinceLastInput() {
  std::lock_guard lock(mutex_);
  return clockNow() - lastInputAt_;
}

bool SimDesktop::secureInputOn() {
  std::lock_guard lock(mutex_);
  // Like a Cocoa password field, a focused secure field turns secure input on while it has focus.
  SimNode* focus = focusedNode();
  return scene_.secureInput || (focus && isSecure(*focus));
}

std::optional<std::string> SimDesktop::keyCharacter(uint16_t keyCode) {
  std::optional<char> c = usLayoutCharacter(keyCode, false);
  if (!c) return std::nullopt;
  return std::string(1, *c);
}

}  // namespace quorl
