#pragma once

// Which child of the root window holds each of some windows: its window manager's frame, or the
// window itself when it was not reparented. The stacking order of the screen is the order of the
// root's children, and only they get their own pixmaps when the root's children are redirected.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/x11/base/x_connection.h"

namespace quorl {

// Window → the root child that holds it; windows that went away meanwhile are left out. One round
// of requests in flight per level of nesting (one or two under common window managers).
std::unordered_map<uint32_t, uint32_t> rootChildrenHolding(XConnection& connection,
                                                           const std::vector<uint32_t>& windows);

}  // namespace quorl
