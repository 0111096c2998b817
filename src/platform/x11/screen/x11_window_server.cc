#include "platform/x11/screen/x11_window_server.h"

#include <xcb/dpms.h>
#include <xcb/screensaver.h>

#include "platform/x11/base/window_list.h"
#include "platform/x11/screen/x11_screen_displays.h"

namespace quorl {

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
  if (const std::optional<bool> active = screenSaver_.active()) return active;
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
