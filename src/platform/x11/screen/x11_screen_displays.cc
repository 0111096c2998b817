#include "platform/x11/screen/x11_screen_displays.h"

#include <xcb/randr.h>

#include <algorithm>
#include <optional>

namespace quorl {

namespace {

RawDisplay display(uint32_t id, int64_t x, int64_t y, int64_t width, int64_t height) {
  return {id, Rect{static_cast<double>(x), static_cast<double>(y), static_cast<double>(width), static_cast<double>(height)},
          DisplayMode{width, width}};
}

}  // namespace

std::vector<RawDisplay> readDisplays(XConnection& connection) {
  xcb_connection_t* c = connection.xcb();
  std::vector<RawDisplay> list;
  std::optional<uint32_t> primary;
  if (extensionPresent(c, &xcb_randr_id)) {
    // The server answers monitors only to a client that declared RandR 1.5.
    const auto versionCookie = xcb_randr_query_version(c, 1, 5);
    const auto monitorsCookie = xcb_randr_get_monitors(c, connection.root(), 1);
    const XcbReply<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(c, versionCookie, nullptr));
    const XcbReply<xcb_randr_get_monitors_reply_t> monitors(xcb_randr_get_monitors_reply(c, monitorsCookie, nullptr));
    if (monitors) {
      for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
           xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& monitor = *it.data;
        if (monitor.width == 0 || monitor.height == 0) continue;
        list.push_back(display(monitor.name, monitor.x, monitor.y, monitor.width, monitor.height));
        if (monitor.primary != 0) primary = monitor.name;
      }
    } else {
      connection.checkAlive();
    }
  }
  // Xvfb 21.1 lists monitors added with SetMonitor before its own screen-wide one.
  const auto rank = [&](const RawDisplay& d) { return d.id == primary ? 0 : d.bounds.x == 0 && d.bounds.y == 0 ? 1 : 2; };
  std::stable_sort(list.begin(), list.end(), [&](const RawDisplay& a, const RawDisplay& b) { return rank(a) < rank(b); });
  if (list.empty()) {
    const xcb_screen_t& screen = connection.screen();
    list.push_back(display(1, 0, 0, screen.width_in_pixels, screen.height_in_pixels));
  }
  return list;
}

}  // namespace quorl
