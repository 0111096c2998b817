#include "platform/x11/base/x11_screen_frames.h"

#include <utility>

namespace quorl {

std::unordered_map<uint32_t, uint32_t> rootChildrenHolding(XConnection& connection,
                                                           const std::vector<uint32_t>& windows) {
  std::unordered_map<uint32_t, uint32_t> holders;
  std::vector<std::pair<uint32_t, uint32_t>> pending;  // window, ancestor to ask for its parent
  for (const uint32_t window : windows) pending.emplace_back(window, window);
  while (!pending.empty()) {
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(pending.size());
    for (const auto& [window, ancestor] : pending) cookies.push_back(xcb_query_tree(connection.xcb(), ancestor));
    std::vector<std::pair<uint32_t, uint32_t>> next;
    for (size_t i = 0; i < pending.size(); ++i) {
      const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection.xcb(), cookies[i], nullptr));
      if (!tree) {
        connection.checkAlive();
        continue;
      }
      const auto [window, ancestor] = pending[i];
      if (tree->parent == connection.root()) {
        holders[window] = ancestor;
      } else if (tree->parent != XCB_WINDOW_NONE) {
        next.emplace_back(window, tree->parent);
      }
    }
    pending = std::move(next);
  }
  return holders;
}

}  // namespace quorl
