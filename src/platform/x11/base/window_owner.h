#pragma once

// Who owns a window, by one rule for the window list, capture and the input checks alike: the
// process the X server knows made it (X-Resource 1.2, for local clients), else the process the
// window names in _NET_WM_PID. The server's word comes first: the property is the client's own
// claim, which it may set falsely or give in a process namespace of its own.

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/x11/base/x_connection.h"

namespace quorl {

// The owners of windows (any window: a top-level one or one inside it), in the same order, asked in
// flight together; absent for each whose owner cannot be told.
std::vector<std::optional<int32_t>> windowOwners(XConnection& connection, const std::vector<xcb_window_t>& windows);
std::optional<int32_t> windowOwner(XConnection& connection, xcb_window_t window);

// The process of the local client that made a resource (a window, or any id of its client), by
// the server's word alone (X-Resource): for checks where a window's own claim counts for nothing.
// Absent when the server cannot tell.
std::optional<int32_t> resourceClientPid(xcb_connection_t* connection, uint32_t resource);

// The process of the local client an X-Resource client-id reply names; absent when it names none.
std::optional<int32_t> localClientPid(const xcb_res_query_client_ids_reply_t& reply);

}  // namespace quorl
