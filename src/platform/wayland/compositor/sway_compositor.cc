#include "platform/wayland/compositor/sway_compositor.h"

namespace quorl {

std::unique_ptr<SwayCompositor> SwayCompositor::open() {
  std::string path = swaySocketPath();
  std::unique_ptr<SwayIpc> ipc = SwayIpc::open(path);
  if (!ipc) return nullptr;
  return std::unique_ptr<SwayCompositor>(new SwayCompositor(std::move(path), std::move(ipc)));
}

SwayCompositor::SwayCompositor(std::string socketPath, std::unique_ptr<SwayIpc> ipc)
    : socketPath_(std::move(socketPath)), ipc_(std::move(ipc)) {}

SwayIpc* SwayCompositor::connection() {
  if (ipc_ == nullptr || ipc_->broken()) ipc_ = SwayIpc::open(socketPath_);
  return ipc_.get();
}

std::optional<JSON> SwayCompositor::request(SwayMessage type) {
  SwayIpc* ipc = connection();
  return ipc != nullptr ? ipc->request(type) : std::nullopt;
}

std::vector<SwayWindow> SwayCompositor::windows() {
  const std::optional<JSON> tree = request(SwayMessage::getTree);
  return tree ? visibleWindows(*tree) : std::vector<SwayWindow>{};
}

std::vector<RawDisplay> SwayCompositor::displays() {
  const std::optional<JSON> outputs = request(SwayMessage::getOutputs);
  return outputs ? outputDisplays(*outputs) : std::vector<RawDisplay>{};
}

std::optional<SwayWindow> SwayCompositor::focusedWindow() {
  for (SwayWindow& window : windows()) {
    if (window.focused) return std::move(window);
  }
  return std::nullopt;
}

std::optional<int64_t> SwayCompositor::seatFocus() {
  const std::optional<JSON> seats = request(SwayMessage::getSeats);
  const JSON::Array* list = seats ? seats->asArray() : nullptr;
  if (list == nullptr || list->empty()) return std::nullopt;
  const JSON* focus = list->front().find("focus");
  return focus != nullptr ? focus->asInt() : std::nullopt;
}

bool SwayCompositor::focus(int64_t conId) {
  SwayIpc* ipc = connection();
  return ipc != nullptr && ipc->command("[con_id=" + std::to_string(conId) + "] focus");
}

std::unique_ptr<SwayFocusWatch> SwayFocusWatch::open() {
  std::unique_ptr<SwayIpc> ipc = SwayIpc::open(swaySocketPath());
  if (!ipc || !ipc->subscribe(JSON::array({"window"}))) return nullptr;
  return std::unique_ptr<SwayFocusWatch>(new SwayFocusWatch(std::move(ipc)));
}

// A window event says what changed ("focus", "new", "close", …) and carries the container.
std::vector<int64_t> SwayFocusWatch::focusMoves(double timeoutSeconds) {
  std::vector<int64_t> moves;
  double wait = timeoutSeconds;
  while (std::optional<SwayIpc::Event> event = ipc_->nextEvent(wait)) {
    wait = 0;
    const JSON* change = event->body.find("change");
    const JSON* container = event->body.find("container");
    const JSON* id = container ? container->find("id") : nullptr;
    if (event->type != SwayMessage::windowEvent || change == nullptr || id == nullptr) continue;
    const std::string* what = change->asString();
    if (what != nullptr && *what == "focus" && id->asInt()) moves.push_back(*id->asInt());
  }
  return moves;
}

}  // namespace quorl
