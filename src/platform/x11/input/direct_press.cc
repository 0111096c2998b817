#include "platform/x11/input/direct_press.h"

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include "platform/x11/base/x_connection.h"
#include "platform/x11/base/round_trip.h"

namespace quorl {

std::optional<uint16_t> directPressDevice(xcb_connection_t* connection) {
  if (!extensionPresent(connection, &xcb_input_id)) return std::nullopt;
  XcbReply<xcb_input_xi_query_version_reply_t> version(
      xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 0), nullptr));
  if (!version || version->major_version < 2) return std::nullopt;
  XcbReply<xcb_input_xi_get_client_pointer_reply_t> pointer(xcb_input_xi_get_client_pointer_reply(
      connection, xcb_input_xi_get_client_pointer(connection, XCB_NONE), nullptr));
  if (!pointer) return std::nullopt;
  return pointer->deviceid;
}

void pressDirectly(xcb_connection_t* connection, HeldInput& held, uint16_t device, uint8_t button,
                   const std::vector<xcb_window_t>& path) {
  const uint32_t mask = XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS;
  const uint32_t anyModifier = XCB_INPUT_MODIFIER_MASK_ANY;
  // The server handles requests in order, so the grabs are there for the press without waiting
  // for their answers. A window gone meanwhile answers with an error: no grab there to pass.
  for (xcb_window_t window : path) {
    xcb_discard_reply(connection, xcb_input_xi_passive_grab_device(connection, XCB_CURRENT_TIME, window, XCB_NONE,
                                                                   button, device, 1, 1, XCB_INPUT_GRAB_TYPE_BUTTON,
                                                                   XCB_INPUT_GRAB_MODE_22_SYNC,
                                                                   XCB_INPUT_GRAB_MODE_22_ASYNC, 0, &mask, &anyModifier)
                                      .sequence);
  }
  held.button(button, true);
  // One grab of ours catches the press per level; each given back lets it on to the next.
  for (size_t level = 0; level < path.size(); ++level) {
    xcb_input_xi_allow_events(connection, XCB_CURRENT_TIME, device, XCB_INPUT_EVENT_MODE_REPLAY_DEVICE, 0, XCB_NONE);
  }
  for (xcb_window_t window : path) {
    xcb_input_xi_passive_ungrab_device(connection, window, button, device, 1, XCB_INPUT_GRAB_TYPE_BUTTON, &anyModifier);
  }
  roundTrip(connection);
  // The presses the grabs caught came to this connection, whose events nobody else reads.
  while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_queued_event(connection)}) {
  }
}

}  // namespace quorl
