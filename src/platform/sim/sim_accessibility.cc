#include <algorithm>

#include "platform/ax_names.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_target.h"
#include "text/number_text.h"
#include "text/unicode_text.h"

namespace quorl {
namespace {

// A child counts as visible when it has no frame or its frame overlaps its parent's.
bool shownIn(const SimNode& child, const SimNode& parent) {
  std::optional<Rect> inner = globalFrame(child);
  std::optional<Rect> outer = globalFrame(parent);
  return !inner || !outer || inner->overlap(*outer) > 0;
}

std::string valueText(const AXValue& value) {
  if (const bool* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
  if (const double* number = std::get_if<double>(&value)) return fmt(*number);
  if (const std::string* text = std::get_if<std::string>(&value)) return JSON(*text).write();
  return "(value)";
}

}  // namespace

bool SimDesktop::alive(const SimNode& node) {
  if (node.removed || !node.window) return false;
  const SimApp* app = appOf(*node.window);
  return !app || (app->running && !app->terminated);
}

Element SimDesktop::elementFor(SimNode& node) {
  return Element(std::make_shared<SimHandle>(SimHandle::Kind::node, 0, node.shared_from_this()));
}

Element SimDesktop::appElement(const SimApp& app) {
  return Element(std::make_shared<SimHandle>(SimHandle::Kind::application, app.pid, nullptr));
}

std::optional<SimDesktop::Target> SimDesktop::resolve(const Element& element) {
  const auto* handle = dynamic_cast<const SimHandle*>(element.handle());
  if (!handle) return std::nullopt;
  switch (handle->kind) {
    case SimHandle::Kind::systemWide:
      return Target{handle->kind};
    case SimHandle::Kind::application: {
      SimApp* app = appOf(handle->pid);
      if (!app || app->terminated) return std::nullopt;
      return Target{handle->kind, app};
    }
    case SimHandle::Kind::node:
      if (!alive(*handle->node)) return std::nullopt;
      return Target{handle->kind, appOf(*handle->node->window), handle->node.get()};
  }
  return std::nullopt;
}

double SimDesktop::silentWait(const Target& target) {
  if (!target.app || !target.app->silent) return 0;
  auto timeout = appTimeouts_.find(target.app->pid);
  return timeout != appTimeouts_.end() ? timeout->second : defaultTimeout_;
}

std::string SimDesktop::label(const Element& element) {
  const auto* handle = dynamic_cast<const SimHandle*>(element.handle());
  if (!handle) return "(no element)";
  switch (handle->kind) {
    case SimHandle::Kind::systemWide:
      return "system-wide";
    case SimHandle::Kind::application:
      if (const SimApp* app = appOf(handle->pid)) return "application " + appLabel(*app);
      return "application pid " + std::to_string(handle->pid);
    case SimHandle::Kind::node:
      return describe(*handle->node) + (alive(*handle->node) ? "" : " (gone)");
  }
  return "(no element)";
}

SimNode* SimDesktop::focusedNode() {
  SimApp* front = scene_.frontPid ? appOf(*scene_.frontPid) : nullptr;
  if (!front) return nullptr;
  std::shared_ptr<SimNode> focus = front->focus.lock();
  return focus && alive(*focus) ? focus.get() : nullptr;
}

SimWindow* SimDesktop::windowAt(Point point, std::optional<int32_t> onlyPid) {
  for (auto& window : scene_.windows) {
    if (!visible(*window) || (onlyPid && window->pid != *onlyPid)) continue;
    if (window->bounds.contains(point)) return window.get();
  }
  return nullptr;
}

bool SimDesktop::setFocus(SimNode& node, bool focused) {
  SimApp* app = appOf(*node.window);
  if (!app) return false;
  if (!focused) {
    if (app->focus.lock().get() == &node) app->focus.reset();
    return true;
  }
  if (!node.enabled || !node.focusable) return false;
  app->focus = node.shared_from_this();
  return true;
}

// --- Accessibility ---

bool SimDesktop::isTrusted() {
  std::lock_guard lock(mutex_);
  return scene_.accessibility;
}

bool SimDesktop::requestTrust() {
  std::lock_guard lock(mutex_);
  if (scene_.grantOnRequest) scene_.accessibility = true;
  record(std::string("request accessibility: ") + (scene_.accessibility ? "granted" : "denied"));
  return scene_.accessibility;
}

Element SimDesktop::systemWide() {
  return Element(std::make_shared<SimHandle>(SimHandle::Kind::systemWide, 0, nullptr));
}

Element SimDesktop::applicationElement(int32_t pid) {
  // Like the platform, this makes an element for any process; reads tell whether one answers.
  return Element(std::make_shared<SimHandle>(SimHandle::Kind::application, pid, nullptr));
}

std::optional<AXValue> SimDesktop::nodeAttribute(SimNode& node, std::string_view name) {
  if (auto extra = node.extra.find(name); extra != node.extra.end()) return extra->second;
  auto elements = [&](auto keep) {
    std::vector<Element> list;
    for (auto& child : node.children) {
      if (keep(*child)) list.push_back(elementFor(*child));
    }
    return list;
  };
  if (name == ax_attribute::role) return node.role;
  if (name == ax_attribute::subrole && node.subrole) return *node.subrole;
  if (name == ax_attribute::title && node.title) return *node.title;
  if (name == ax_attribute::description && node.description) return *node.description;
  if (name == ax_attribute::placeholderValue && node.placeholder) return *node.placeholder;
  if (name == ax_attribute::value && node.value) {
    if (const double* number = std::get_if<double>(&*node.value)) return *number;
    const std::string& text = std::get<std::string>(*node.value);
    if (node.subrole != ax_role::secureTextField) return text;
    std::string bullets;
    for (size_t i = 0, n = graphemeCount(text); i < n; ++i) bullets += "\u2022";
    return bullets;
  }
  if (name == ax_attribute::enabled) return node.enabled;
  if (name == ax_attribute::focused) {
    SimApp* app = appOf(*node.window);
    return app && app->focus.lock().get() == &node;
  }
  if (name == ax_attribute::selected) return node.selected;
  if (name == ax_attribute::expanded && node.expanded) return *node.expanded;
  if (name == ax_attribute::children) return elements([](const SimNode&) { return true; });
  if (name == ax_attribute::visibleRows && (node.role == ax_role::table || node.role == ax_role::outline)) {
    return elements([&](const SimNode& child) { return child.role == ax_role::row && shownIn(child, node); });
  }
  if (name == ax_attribute::visibleChildren && node.role == ax_role::list) {
    return elements([&](const SimNode& child) { return shownIn(child, node); });
  }
  if (name == ax_attribute::parent) {
    if (node.parent) return elementFor(*node.parent);
    if (SimApp* app = appOf(*node.window)) return appElement(*app);
    return std::nullopt;
  }
  if (name == ax_attribute::window) return elementFor(*node.window->root);
  if (std::optional<Rect> frame = globalFrame(node)) {
    if (name == ax_attribute::position) return Point{frame->x, frame->y};
    if (name == ax_attribute::size) return Size{frame->width, frame->height};
  }
  return std::nullopt;
}

std::optional<AXValue> SimDesktop::appAttribute(SimApp& app, std::string_view name) {
  std::vector<Element> windows;
  SimWindow* shown = nullptr;
  for (auto& window : scene_.windows) {
    if (appOf(*window) != &app) continue;
    windows.push_back(elementFor(*window->root));
    if (!shown && visible(*window)) shown = window.get();
  }
  if (name == ax_attribute::role) return std::string(ax_role::application);
  if (name == ax_attribute::title && app.name) return *app.name;
  if (name == ax_attribute::frontmost) return scene_.frontPid == app.pid;
  if (name == ax_attribute::hidden) return app.hidden;
  if (name == ax_attribute::windows || name == ax_attribute::children) return windows;
  if ((name == ax_attribute::focusedWindow || name == ax_attribute::mainWindow) && shown) {
    return elementFor(*shown->root);
  }
  if (name == ax_attribute::focusedUIElement) {
    std::shared_ptr<SimNode> focus = app.focus.lock();
    if (focus && alive(*focus)) return elementFor(*focus);
  }
  return std::nullopt;
}

std::optional<AXValue> SimDesktop::attribute(const Element& element, std::string_view name) {
  double wait = 0;
  std::optional<AXValue> answer;
  {
    std::lock_guard lock(mutex_);
    std::optional<Target> target = resolve(element);
    if (!target) return std::nullopt;
    if (target->kind == SimHandle::Kind::systemWide) {
      // The system-wide element passes focus questions on to the front application.
      SimApp* front = scene_.frontPid ? appOf(*scene_.frontPid) : nullptr;
      if (front && front->silent) {
        wait = defaultTimeout_;
      } else if (name == ax_attribute::role) {
        answer = std::string(ax_role::systemWide);
      } else if (name == ax_attribute::focusedApplication && front) {
        answer = appElement(*front);
      } else if (name == ax_attribute::focusedUIElement) {
        if (SimNode* focus = focusedNode()) answer = elementFor(*focus);
      }
    } else if ((wait = silentWait(*target)) == 0) {
      answer = target->node ? nodeAttribute(*target->node, name) : appAttribute(*target->app, name);
    }
  }
  if (wait > 0) sleep(wait);
  return answer;
}

std::optional<Element> SimDesktop::focusedElement() {
  double wait = 0;
  std::optional<Element> answer;
  {
    std::lock_guard lock(mutex_);
    SimApp* front = scene_.frontPid ? appOf(*scene_.frontPid) : nullptr;
    if (front && front->silent) {
      wait = defaultTimeout_;
    } else {
      SimNode* focus = focusedNode();
      answer = focus ? elementFor(*focus) : Element{};
    }
  }
  if (wait > 0) sleep(wait);
  return answer;
}

bool SimDesktop::setAttribute(const Element& element, std::string_view name, const AXValue& value) {
  double wait = 0;
  bool done = false;
  {
    std::lock_guard lock(mutex_);
    std::optional<Target> target = resolve(element);
    const bool* flag = std::get_if<bool>(&value);
    if (target && (wait = silentWait(*target)) == 0 && flag) {
      if (target->node && name == ax_attribute::focused) {
        done = setFocus(*target->node, *flag);
      } else if (target->kind == SimHandle::Kind::application && name == ax_attribute::frontmost && *flag) {
        if (!target->app->staysBehind) bringToFront(*target->app);
        done = true;
      }
    }
    record("set " + std::string(name) + " " + valueText(value) + " on " + label(element) + (done ? ": ok" : ": failed"));
  }
  if (wait > 0) sleep(wait);
  return done;
}

bool SimDesktop::performAction(const Element& element, std::string_view action) {
  double wait = 0;
  bool done = false;
  {
    std::lock_guard lock(mutex_);
    std::optional<Target> target = resolve(element);
    SimNode* node = target && (wait = silentWait(*target)) == 0 ? target->node : nullptr;
    done = node && (action == ax_action::scrollToVisible || (action == ax_action::press && node->enabled) ||
                    (action == ax_action::raise && !node->parent));
    record("action " + std::string(action) + " on " + label(element) + (done ? ": ok" : ": failed"));
    if (done && action == ax_action::press) click(*node);
    if (done && action == ax_action::raise) raise(*node->window);
  }
  if (wait > 0) sleep(wait);
  return done;
}

Element SimDesktop::elementAt(const Element& root, float x, float y) {
  double wait = 0;
  Element answer;
  {
    std::lock_guard lock(mutex_);
    std::optional<Target> target = resolve(root);
    if (!target || target->node) return Element();
    std::optional<int32_t> onlyPid;
    if (target->app) onlyPid = target->app->pid;
    SimWindow* window = windowAt(Point{x, y}, onlyPid);
    if (!window) return Element();
    SimApp* app = appOf(*window);
    if (app && app->silent) {
      wait = silentWait(Target{SimHandle::Kind::application, app});
    } else {
      answer = elementFor(*deepestAt(*window->root, Point{x, y}));
    }
  }
  if (wait > 0) sleep(wait);
  return answer;
}

std::optional<int32_t> SimDesktop::pid(const Element& element) {
  std::lock_guard lock(mutex_);
  const auto* handle = dynamic_cast<const SimHandle*>(element.handle());
  if (!handle) return std::nullopt;
  switch (handle->kind) {
    case SimHandle::Kind::systemWide:
      return std::nullopt;
    case SimHandle::Kind::application:
      return handle->pid;
    case SimHandle::Kind::node:
      if (handle->node->window->pid == 0) return std::nullopt;
      return handle->node->window->pid;
  }
  return std::nullopt;
}

void SimDesktop::setMessagingTimeout(const Element& element, double seconds) {
  std::lock_guard lock(mutex_);
  const auto* handle = dynamic_cast<const SimHandle*>(element.handle());
  if (!handle || !(seconds > 0)) return;
  // One time-out per application stands in for the platform's one per element.
  if (handle->kind == SimHandle::Kind::systemWide) defaultTimeout_ = seconds;
  else if (handle->kind == SimHandle::Kind::application) appTimeouts_[handle->pid] = seconds;
  else if (handle->node->window->pid != 0) appTimeouts_[handle->node->window->pid] = seconds;
}

void SimDesktop::beginTreeRead(const Element& root) {
  std::lock_guard lock(mutex_);
  record("tree read begins at " + label(root));
}

void SimDesktop::endTreeRead() {
  std::lock_guard lock(mutex_);
  record("tree read ends");
}

}  // namespace quorl
