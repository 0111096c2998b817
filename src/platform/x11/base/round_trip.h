#pragma once

#include <xcb/xcb.h>

#include "platform/x11/base/x_connection.h"

namespace quorl {

// Waits until the server has handled every request sent before on `connection` (the cheapest
// request with a reply); false when no reply came (the connection broke).
inline bool roundTrip(xcb_connection_t* connection) {
  return XcbReply<xcb_get_input_focus_reply_t>(
             xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)) != nullptr;
}

}  // namespace quorl
