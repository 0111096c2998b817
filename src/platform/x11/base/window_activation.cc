#include "platform/x11/base/window_activation.h"

#include "platform/x11/base/x_properties.h"

namespace quorl {

namespace {

// The source indication of an activation request sent for the user by a pager or taskbar, which
// window managers honour without their focus-stealing prevention.
constexpr uint32_t pagerSource = 2;

}  // namespace

void requestActivation(XConnection& connection, xcb_window_t window) {
  xcb_connection_t* xcb = connection.xcb();
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = connection.atom("_NET_ACTIVE_WINDOW");
  event.data.data32[0] = pagerSource;
  event.data.data32[1] = XCB_CURRENT_TIME;
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  // Checked requests whose answers are dropped: an error (the window went away meanwhile) must not
  // pile up in the event queue nobody reads, and the caller need not wait for a round trip.
  xcb_discard_reply(xcb, xcb_send_event_checked(xcb, 0, connection.root(),
                                                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                                reinterpret_cast<const char*>(&event))
                             .sequence);
  xcb_discard_reply(xcb, xcb_configure_window_checked(xcb, window, XCB_CONFIG_WINDOW_STACK_MODE, &above).sequence);
  xcb_flush(xcb);
}

xcb_window_t clientWindowAmong(XConnection& connection, const std::vector<xcb_window_t>& windows) {
  const xcb_atom_t state = connection.atom("WM_STATE");
  std::vector<xcb_get_property_cookie_t> cookies;
  cookies.reserve(windows.size());
  for (xcb_window_t window : windows) cookies.push_back(askProperty(connection, window, "WM_STATE", state, 1));
  xcb_window_t client = XCB_NONE;
  for (size_t i = 0; i < windows.size(); ++i) {
    const XcbReply<xcb_get_property_reply_t> reply = propertyReply(connection, cookies[i]);
    if (client == XCB_NONE && reply && reply->type == state) client = windows[i];
  }
  return client;
}

}  // namespace quorl
