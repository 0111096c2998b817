#include "platform/x11/screen/embedded_windows.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/x11/base/window_owner.h"

namespace quorl {

namespace {

// The parent of a process (the 4th field of /proc/PID/stat, after the command name in
// parentheses); absent when it is gone.
std::optional<int32_t> parentProcess(int32_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string state;
  int32_t parent = 0;
  if (!(fields >> state >> parent) || parent <= 0) return std::nullopt;
  return parent;
}

// Whether `pid` is `ancestor` or was started by it, directly or not.
bool startedBy(int32_t pid, int32_t ancestor) {
  for (std::optional<int32_t> process = pid; process && *process > 1; process = parentProcess(*process)) {
    if (*process == ancestor) return true;
  }
  return false;
}

}  // namespace

std::vector<Rect> foreignEmbeddedAreas(XConnection& connection, xcb_window_t window, std::optional<int32_t> pid) {
  xcb_connection_t* xcb = connection.xcb();
  // A window's id carries the client that made it in the bits outside the server's id mask.
  const uint32_t clientBits = ~xcb_get_setup(xcb)->resource_id_mask;
  std::vector<Rect> areas;
  std::vector<xcb_window_t> level{window};
  while (!level.empty()) {
    std::vector<xcb_query_tree_cookie_t> trees;
    for (const xcb_window_t parent : level) trees.push_back(xcb_query_tree(xcb, parent));
    std::vector<xcb_window_t> next;
    for (xcb_query_tree_cookie_t cookie : trees) {
      XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, cookie, nullptr));
      if (!tree) continue;
      const xcb_window_t* children = xcb_query_tree_children(tree.get());
      for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if ((children[i] & clientBits) == (window & clientBits)) {
          next.push_back(children[i]);
          continue;
        }
        const std::optional<int32_t> owner = resourceClientPid(xcb, children[i]);
        if (owner && pid && startedBy(*owner, *pid)) {
          next.push_back(children[i]);
          continue;
        }
        // Another application's: its area covers its own children too.
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, children[i]), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
          continue;
        }
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(xcb, xcb_get_geometry(xcb, children[i]), nullptr));
        XcbReply<xcb_translate_coordinates_reply_t> corner(xcb_translate_coordinates_reply(
            xcb, xcb_translate_coordinates(xcb, children[i], connection.root(), 0, 0), nullptr));
        if (!geometry || !corner) continue;
        // The border is the window's too.
        const int border = geometry->border_width;
        areas.push_back({static_cast<double>(corner->dst_x - border), static_cast<double>(corner->dst_y - border),
                         static_cast<double>(geometry->width + 2 * border),
                         static_cast<double>(geometry->height + 2 * border)});
      }
    }
    level = std::move(next);
  }
  return areas;
}

}  // namespace quorl
