#include "platform/wayland/session/lock_probe.h"

#include <wayland-client.h>

#include <cerrno>
#include <memory>

#include "platform/wayland/base/wayland_connection.h"
#include "platform/wayland/compositor/sway_compositor.h"
#include "protocols/wlr-input-inhibitor-unstable-v1.h"

namespace quorl {

std::optional<bool> inputInhibitedByAnother() {
  // A refusal is a protocol error, which ends the connection: this one is thrown away after.
  const std::unique_ptr<WaylandConnection> connection = WaylandConnection::open();
  if (!connection) return std::nullopt;
  auto* manager = static_cast<zwlr_input_inhibit_manager_v1*>(connection->bind(zwlr_input_inhibit_manager_v1_interface, 1));
  if (manager == nullptr) return std::nullopt;
  zwlr_input_inhibitor_v1* inhibitor = zwlr_input_inhibit_manager_v1_get_inhibitor(manager);
  if (connection->roundtrip()) {
    zwlr_input_inhibitor_v1_destroy(inhibitor);
    zwlr_input_inhibit_manager_v1_destroy(manager);
    connection->roundtrip();
    return false;
  }
  const wl_interface* failed = nullptr;
  uint32_t id = 0;
  const uint32_t code = wl_display_get_error(connection->display()) == EPROTO
                            ? wl_display_get_protocol_error(connection->display(), &failed, &id)
                            : 0;
  // The failed connection takes no more requests: the proxies are only freed on this side.
  wl_proxy_destroy(reinterpret_cast<wl_proxy*>(inhibitor));
  wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager));
  if (failed == &zwlr_input_inhibit_manager_v1_interface && code == ZWLR_INPUT_INHIBIT_MANAGER_V1_ERROR_ALREADY_INHIBITED) {
    return true;
  }
  return std::nullopt;
}

std::optional<bool> screenLocked(SwayCompositor& sway) {
  const std::optional<int64_t> focus = sway.seatFocus();
  if (!focus) return std::nullopt;
  if (*focus != 0) return false;
  return inputInhibitedByAnother();
}

}  // namespace quorl
