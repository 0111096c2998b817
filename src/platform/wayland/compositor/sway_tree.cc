#include "platform/wayland/compositor/sway_tree.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

std::optional<Rect> rectOf(const JSON& node, std::string_view key) {
  const JSON* r = node.find(key);
  if (r == nullptr) return std::nullopt;
  const JSON* x = r->find("x");
  const JSON* y = r->find("y");
  const JSON* width = r->find("width");
  const JSON* height = r->find("height");
  if (x == nullptr || y == nullptr || width == nullptr || height == nullptr) return std::nullopt;
  const std::optional<double> values[] = {x->asDouble(), y->asDouble(), width->asDouble(), height->asDouble()};
  for (const std::optional<double>& value : values) {
    if (!value) return std::nullopt;
  }
  return Rect{*values[0], *values[1], *values[2], *values[3]};
}

std::string stringOf(const JSON& node, std::string_view key) {
  const JSON* value = node.find(key);
  const std::string* text = value ? value->asString() : nullptr;
  return text ? *text : std::string();
}

const JSON::Array& children(const JSON& node, std::string_view key) {
  static const JSON::Array none;
  const JSON* list = node.find(key);
  const JSON::Array* array = list ? list->asArray() : nullptr;
  return array ? *array : none;
}

// A view is a container that holds an application's surface: it has a process.
bool isView(const JSON& node) { return node.find("pid") != nullptr; }

std::optional<SwayWindow> windowOf(const JSON& view) {
  const JSON* visible = view.find("visible");
  if (visible == nullptr || visible->asBool() != true) return std::nullopt;
  // rect is the container below its title bar, whose height deco_rect gives; window_rect is the
  // surface within the container.
  const std::optional<Rect> frame = rectOf(view, "rect");
  const std::optional<Rect> inner = rectOf(view, "window_rect");
  const double title = rectOf(view, "deco_rect").value_or(Rect{}).height;
  const JSON* id = view.find("id");
  if (!frame || !inner || id == nullptr || !id->asInt()) return std::nullopt;
  SwayWindow window;
  window.conId = *id->asInt();
  if (const std::optional<int64_t> pid = view.find("pid")->asInt(); pid && *pid > 0) {
    window.pid = static_cast<int32_t>(*pid);
  }
  window.appId = stringOf(view, "app_id");
  window.title = stringOf(view, "name");
  window.content = Rect{frame->x + inner->x, frame->y + inner->y, inner->width, inner->height};
  window.frame = Rect{frame->x, frame->y - title, frame->width, frame->height + title};
  const JSON* focused = view.find("focused");
  window.focused = focused != nullptr && focused->asBool() == true;
  return window;
}

// The views under a container (itself included), tiled ones in tree order, each floating list
// from its top (the last) down.
void collect(const JSON& node, std::vector<SwayWindow>& out, std::vector<SwayWindow>& fullscreen) {
  if (isView(node)) {
    if (std::optional<SwayWindow> window = windowOf(node)) {
      const JSON* mode = node.find("fullscreen_mode");
      (mode != nullptr && mode->asInt().value_or(0) != 0 ? fullscreen : out).push_back(std::move(*window));
    }
    return;
  }
  const JSON::Array& floating = children(node, "floating_nodes");
  for (auto it = floating.rbegin(); it != floating.rend(); ++it) collect(*it, out, fullscreen);
  for (const JSON& child : children(node, "nodes")) collect(child, out, fullscreen);
}

}  // namespace

std::vector<SwayWindow> visibleWindows(const JSON& tree) {
  std::vector<SwayWindow> windows;
  for (const JSON& output : children(tree, "nodes")) {
    std::vector<SwayWindow> stacked;
    std::vector<SwayWindow> fullscreen;
    collect(output, stacked, fullscreen);
    windows.insert(windows.end(), fullscreen.begin(), fullscreen.end());
    windows.insert(windows.end(), stacked.begin(), stacked.end());
  }
  return windows;
}

std::vector<RawDisplay> outputDisplays(const JSON& outputs) {
  std::vector<RawDisplay> displays;
  const JSON::Array* list = outputs.asArray();
  if (list == nullptr) return displays;
  for (const JSON& output : *list) {
    const JSON* active = output.find("active");
    const JSON* id = output.find("id");
    const std::optional<Rect> bounds = rectOf(output, "rect");
    if (active == nullptr || active->asBool() != true || id == nullptr || !id->asInt() || !bounds) continue;
    RawDisplay display{static_cast<uint32_t>(*id->asInt()), *bounds, std::nullopt};
    const JSON* scale = output.find("scale");
    if (const std::optional<double> factor = scale ? scale->asDouble() : std::nullopt; factor && *factor > 0) {
      const auto width = static_cast<int64_t>(bounds->width);
      display.mode = DisplayMode{width, static_cast<int64_t>(std::lround(bounds->width * *factor))};
    }
    displays.push_back(display);
  }
  std::stable_partition(displays.begin(), displays.end(),
                        [](const RawDisplay& d) { return d.bounds.x == 0 && d.bounds.y == 0; });
  return displays;
}

}  // namespace quorl
