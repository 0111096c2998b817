#include "platform/wayland/base/wayland_connection.h"

#include <wayland-client.h>

#include <algorithm>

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

void* WaylandConnection::bind(const wl_interface& interface, uint32_t version) {
  for (const Global& global : globals_) {
    if (global.interface == interface.name) {
      return wl_registry_bind(registry_, global.name, &interface, std::min(version, global.version));
    }
  }
  return nullptr;
}

bool WaylandConnection::roundtrip() { return wl_display_roundtrip(display_) >= 0; }

bool WaylandConnection::flush() { return wl_display_flush(display_) >= 0; }

}  // namespace quorl
