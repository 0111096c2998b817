#pragma once

// The process's connection to the Wayland compositor and the globals it offers, bound on demand.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_interface;
struct wl_registry;

namespace quorl {

class WaylandConnection {
 public:
  // Connects to the compositor $WAYLAND_DISPLAY names and reads its globals; null when it cannot.
  static std::unique_ptr<WaylandConnection> open();
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  wl_display* display() const { return display_; }
  // Binds the global of `interface` numbered `index` among those it offers (the first by
  // default) at `version`, or at the highest the compositor offers when that is lower; null when
  // it offers no such one. The caller owns the proxy.
  void* bind(const wl_interface& interface, uint32_t version, size_t index = 0);
  // Sends every request made so far and waits until the compositor handled them; false when the
  // connection broke.
  bool roundtrip();
  // Sends every request made so far without waiting; false when the connection broke.
  bool flush();
  // Handles the compositor's events as they come until `done` answers true; false when the
  // connection broke or `timeoutSeconds` passed first.
  bool dispatchUntil(const std::function<bool()>& done, double timeoutSeconds);

 private:
  explicit WaylandConnection(wl_display* display);
  static void announce(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  static void withdraw(void* data, wl_registry* registry, uint32_t name);

  struct Global {
    uint32_t name;
    std::string interface;
    uint32_t version;
  };
  wl_display* display_;
  wl_registry* registry_ = nullptr;
  std::vector<Global> globals_;
};

}  // namespace quorl
