#include "platform/x11/screen/x11_window_server.h"

#include <gio/gio.h>
#include <xcb/dpms.h>
#include <xcb/screensaver.h>

#include <cstdlib>
#include <filesystem>

#include "platform/x11/base/bus_connection.h"
#include "platform/x11/base/window_list.h"
#include "platform/x11/screen/x11_screen_displays.h"

namespace quorl {

namespace {

// A screensaver service answers at once; a hung one must not hold up every command that checks
// the lock.
constexpr int screenSaverTimeoutMs = 250;


// Whether a session bus is known. Without one, GLib would start a bus of its own through
// dbus-launch (X11 autolaunch) on every lock check.
bool sessionBusKnown() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && *runtime != '\0' && std::filesystem::exists(std::filesystem::path(runtime) / "bus");
}

// A private connection to the session bus, for the lock check; null when there is none.
GObjectPtr<GDBusConnection> connectSessionBus() {
  if (!sessionBusKnown()) return nullptr;
  return connectToSessionBus();
}

// org.freedesktop.ScreenSaver GetActive; absent when the service does not answer.
std::optional<bool> screenSaverServiceActive(GDBusConnection* bus) {
  GErrorOut error;
  // No auto-start: a service that is not running has nothing to say about this session.
  const GVariantPtr reply(g_dbus_connection_call_sync(
      bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
      "GetActive", nullptr, G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, screenSaverTimeoutMs, nullptr,
      error.out()));
  if (!reply) return std::nullopt;
  gboolean active = FALSE;
  g_variant_get(reply.get(), "(b)", &active);
  return active != FALSE;
}

}  // namespace

X11WindowServer::X11WindowServer(XConnection* connection) : connection_(connection) {}

std::vector<RawWindow> X11WindowServer::windows() {
  if (connection_ == nullptr) return {};
  std::vector<RawWindow> list;
  for (const XWindow& window : listWindows(*connection_)) {
    if (!window.onScreen || window.layer < 0) continue;
    RawWindow raw;
    raw.pid = window.pid;
    raw.bounds = window.bounds;
    if (!window.wmClass.empty()) {
      raw.ownerName = window.wmClass;
    } else if (!window.wmInstance.empty()) {
      raw.ownerName = window.wmInstance;
    }
    raw.layer = window.layer;
    raw.alpha = window.opacity;
    if (!window.title.empty()) raw.title = window.title;
    list.push_back(std::move(raw));
  }
  return list;
}

std::vector<RawDisplay> X11WindowServer::displays() {
  if (connection_ == nullptr) return {};
  return readDisplays(*connection_);
}

std::optional<bool> X11WindowServer::sessionLocked() {
  if (connection_ == nullptr) return std::nullopt;
  // One connection for every lock check (a new one costs a connect, authentication and Hello on
  // every command); made again once the bus closed it.
  if (!sessionBus_ || g_dbus_connection_is_closed(sessionBus_.get())) sessionBus_ = connectSessionBus();
  if (sessionBus_) {
    if (const std::optional<bool> active = screenSaverServiceActive(sessionBus_.get())) return active;
  }
  if (!extensionPresent(connection_->xcb(), &xcb_screensaver_id)) return std::nullopt;
  xcb_connection_t* c = connection_->xcb();
  const XcbReply<xcb_screensaver_query_info_reply_t> info(
      xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, connection_->root()), nullptr));
  if (!info) {
    connection_->checkAlive();
    return std::nullopt;
  }
  if (info->state == XCB_SCREENSAVER_STATE_ON) return true;
  return std::nullopt;
}

bool X11WindowServer::mainDisplayAsleep() {
  if (connection_ == nullptr || !extensionPresent(connection_->xcb(), &xcb_dpms_id)) return false;
  xcb_connection_t* c = connection_->xcb();
  const XcbReply<xcb_dpms_info_reply_t> info(xcb_dpms_info_reply(c, xcb_dpms_info(c), nullptr));
  if (!info) {
    connection_->checkAlive();
    return false;
  }
  return info->state != 0 && info->power_level != XCB_DPMS_DPMS_MODE_ON;
}

bool X11WindowServer::screenCaptureAllowed() {
  if (connection_ == nullptr) return false;
  xcb_connection_t* c = connection_->xcb();
  const XcbReply<xcb_get_image_reply_t> pixel(xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection_->root(), 0, 0, 1, 1, ~0u), nullptr));
  if (!pixel) connection_->checkAlive();
  return pixel != nullptr;
}

bool X11WindowServer::requestScreenCapture() { return screenCaptureAllowed(); }

}  // namespace quorl
