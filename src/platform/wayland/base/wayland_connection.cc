#include "platform/wayland/base/wayland_connection.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace quorl {

std::unique_ptr<WaylandConnection> WaylandConnection::open() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return nullptr;
  std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
  if (connection->registry_ == nullptr || !connection->roundtrip()) return nullptr;
  return connection;
}

WaylandConnection::WaylandConnection(wl_display* display) : display_(display) {
  static const wl_registry_listener listener{&WaylandConnection::announce, &WaylandConnection::withdraw};
  registry_ = wl_display_get_registry(display_);
  if (registry_ != nullptr) wl_registry_add_listener(registry_, &listener, this);
}

WaylandConnection::~WaylandConnection() {
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

void WaylandConnection::announce(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
  static_cast<WaylandConnection*>(data)->globals_.push_back({name, interface, version});
}

void WaylandConnection::withdraw(void* data, wl_registry*, uint32_t name) {
  std::erase_if(static_cast<WaylandConnection*>(data)->globals_, [&](const Global& g) { return g.name == name; });
}

void* WaylandConnection::bind(const wl_interface& interface, uint32_t version, size_t index) {
  for (const Global& global : globals_) {
    if (global.interface == interface.name && index-- == 0) {
      return wl_registry_bind(registry_, global.name, &interface, std::min(version, global.version));
    }
  }
  return nullptr;
}

bool WaylandConnection::roundtrip() { return wl_display_roundtrip(display_) >= 0; }

bool WaylandConnection::flush() { return wl_display_flush(display_) >= 0; }


bool WaylandConnection::dispatchUntil(const std::function<bool()>& done, double timeoutSeconds) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (!done()) {
    if (wl_display_dispatch_pending(display_) < 0) return false;
    if (done()) return true;
    // The usual reading protocol: announce the read, flush, wait for the socket, then read.
    while (wl_display_prepare_read(display_) != 0) {
      if (wl_display_dispatch_pending(display_) < 0) return false;
    }
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display_);
      return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
    pollfd socket{wl_display_get_fd(display_), POLLIN, 0};
    if (left <= 0 || ::poll(&socket, 1, static_cast<int>(left)) <= 0) {
      wl_display_cancel_read(display_);
      return false;
    }
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) return false;
  }
  return true;
}

}  // namespace quorl
