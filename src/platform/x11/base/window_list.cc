#include "platform/x11/base/window_list.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/x11/base/window_owner.h"
#include "platform/x11/base/x11_screen_frames.h"
#include "platform/x11/base/x_properties.h"

// Layers, in the ordering the platform-free code expects of a window list (ordinary windows at 0,
// what always floats above them higher, the desktop below):
//   -1   the desktop (_NET_WM_WINDOW_TYPE_DESKTOP); the window server leaves it out of its list
//    0   ordinary windows: normal, dialog, splash, or no type
//    3   floating windows: utility, toolbar and torn-off menu windows
//   20   docks and panels (_NET_WM_WINDOW_TYPE_DOCK)
//   25   notifications
//  101   override-redirect windows: pop-up and drop-down menus, combo-box lists, tooltips
//  500   drag-and-drop images (override-redirect, _NET_WM_WINDOW_TYPE_DND)

namespace quorl {

namespace {

constexpr int64_t desktopLayer = -1;
constexpr int64_t floatingLayer = 3;
constexpr int64_t dockLayer = 20;
constexpr int64_t notificationLayer = 25;
constexpr int64_t popUpLayer = 101;
constexpr int64_t dragLayer = 500;

class Reader {
 public:
  explicit Reader(XConnection& connection) : connection_(connection), c_(connection.xcb()) {}

  xcb_get_property_cookie_t property(uint32_t window, std::string_view name, xcb_atom_t type) {
    return askProperty(connection_, window, name, type);
  }
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_cookie_t cookie) {
    return propertyReply(connection_, cookie);
  }
  XcbReply<xcb_query_tree_reply_t> reply(xcb_query_tree_cookie_t cookie) {
    return checked(xcb_query_tree_reply(c_, cookie, nullptr));
  }
  XcbReply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_cookie_t cookie) {
    return checked(xcb_get_window_attributes_reply(c_, cookie, nullptr));
  }
  XcbReply<xcb_get_geometry_reply_t> reply(xcb_get_geometry_cookie_t cookie) {
    return checked(xcb_get_geometry_reply(c_, cookie, nullptr));
  }
  XcbReply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_cookie_t cookie) {
    return checked(xcb_translate_coordinates_reply(c_, cookie, nullptr));
  }
  XcbReply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_cookie_t cookie) {
    return checked(xcb_get_input_focus_reply(c_, cookie, nullptr));
  }

  XConnection& connection() { return connection_; }
  xcb_connection_t* xcb() { return c_; }

 private:
  // An empty reply means the window went away meanwhile, or the server did.
  template <class T>
  XcbReply<T> checked(T* reply) {
    if (reply == nullptr) connection_.checkAlive();
    return XcbReply<T>(reply);
  }

  XConnection& connection_;
  xcb_connection_t* c_;
};

// The top-level structure: the root's children bottom to top, the managed clients bottom to top
// (absent without an EWMH window manager), and for each client the root child that holds it
// (its window manager frame, or the client itself when it was not reparented).
struct TopLevel {
  std::vector<uint32_t> rootChildren;
  std::optional<std::vector<uint32_t>> clients;
  std::unordered_map<uint32_t, uint32_t> frameOf;
};

TopLevel readTopLevel(Reader& reader) {
  xcb_connection_t* c = reader.xcb();
  const uint32_t root = reader.connection().root();
  const auto treeCookie = xcb_query_tree(c, root);
  const auto stackingCookie = reader.property(root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);

  TopLevel top;
  if (const auto tree = reader.reply(treeCookie)) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    top.rootChildren.assign(children, children + xcb_query_tree_children_length(tree.get()));
  }
  if (const auto stacking = reader.reply(stackingCookie); stacking && stacking->type == XCB_ATOM_WINDOW) {
    top.clients = windowIds(stacking.get());
  }
  if (top.clients) top.frameOf = rootChildrenHolding(reader.connection(), *top.clients);
  return top;
}

struct Cookies {
  xcb_get_property_cookie_t netName, name, wmClass, applicationId, opacity, type, state, frameExtents;
  xcb_get_window_attributes_cookie_t attributes;
  xcb_get_geometry_cookie_t geometry;
  xcb_translate_coordinates_cookie_t origin;
};

Cookies ask(Reader& reader, uint32_t window) {
  const uint32_t root = reader.connection().root();
  Cookies cookies;
  cookies.netName = reader.property(window, "_NET_WM_NAME", reader.connection().atom("UTF8_STRING"));
  cookies.name = reader.property(window, "WM_NAME", XCB_GET_PROPERTY_TYPE_ANY);
  cookies.wmClass = reader.property(window, "WM_CLASS", XCB_ATOM_STRING);
  cookies.applicationId = reader.property(window, "_GTK_APPLICATION_ID", reader.connection().atom("UTF8_STRING"));
  cookies.opacity = reader.property(window, "_NET_WM_WINDOW_OPACITY", XCB_ATOM_CARDINAL);
  cookies.type = reader.property(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM);
  cookies.state = reader.property(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
  cookies.frameExtents = reader.property(window, "_GTK_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
  cookies.attributes = xcb_get_window_attributes(reader.xcb(), window);
  cookies.geometry = xcb_get_geometry(reader.xcb(), window);
  cookies.origin = xcb_translate_coordinates(reader.xcb(), window, root, 0, 0);
  return cookies;
}

std::string title(Reader& reader, const xcb_get_property_reply_t* netName, const xcb_get_property_reply_t* name) {
  std::string title = text(reader.connection(), netName);
  return title.empty() ? text(reader.connection(), name) : title;
}

// A window that draws its own title bar draws its shadow inside its client area too, and says how
// wide it is on each side (left, right, top, bottom) in _GTK_FRAME_EXTENTS (GTK 3 and 4, on a
// compositing desktop).
Rect insideShadow(const Rect& bounds, const xcb_get_property_reply_t* extents) {
  const std::vector<uint32_t> side = cardinals(extents);
  if (side.size() < 4) return bounds;
  const double left = side[0], right = side[1], top = side[2], bottom = side[3];
  if (left + right >= bounds.width || top + bottom >= bounds.height) return bounds;
  return Rect{bounds.x + left, bounds.y + top, bounds.width - left - right, bounds.height - top - bottom};
}

int64_t layerOf(Reader& reader, bool overrideRedirect, const std::vector<xcb_atom_t>& types) {
  XConnection& x = reader.connection();
  const xcb_atom_t type = types.empty() ? xcb_atom_t{XCB_ATOM_NONE} : types.front();
  if (overrideRedirect) return type == x.atom("_NET_WM_WINDOW_TYPE_DND") ? dragLayer : popUpLayer;
  if (type == x.atom("_NET_WM_WINDOW_TYPE_DESKTOP")) return desktopLayer;
  if (type == x.atom("_NET_WM_WINDOW_TYPE_DOCK")) return dockLayer;
  if (type == x.atom("_NET_WM_WINDOW_TYPE_NOTIFICATION")) return notificationLayer;
  if (type == x.atom("_NET_WM_WINDOW_TYPE_UTILITY") || type == x.atom("_NET_WM_WINDOW_TYPE_TOOLBAR") ||
      type == x.atom("_NET_WM_WINDOW_TYPE_MENU")) {
    return floatingLayer;
  }
  return 0;
}

bool isNormalType(Reader& reader, const std::vector<xcb_atom_t>& types) {
  XConnection& x = reader.connection();
  return types.empty() || types.front() == x.atom("_NET_WM_WINDOW_TYPE_NORMAL") ||
         types.front() == x.atom("_NET_WM_WINDOW_TYPE_DIALOG");
}

// The window with everything asked of it; absent when it went away meanwhile.
std::optional<XWindow> answer(Reader& reader, uint32_t window, bool managed, Cookies& cookies) {
  XWindow out;
  out.id = window;
  const auto netName = reader.reply(cookies.netName);
  const auto name = reader.reply(cookies.name);
  const auto wmClass = reader.reply(cookies.wmClass);
  const auto applicationId = reader.reply(cookies.applicationId);
  const auto opacity = reader.reply(cookies.opacity);
  const auto type = reader.reply(cookies.type);
  const auto state = reader.reply(cookies.state);
  const auto frameExtents = reader.reply(cookies.frameExtents);
  const auto attributes = reader.reply(cookies.attributes);
  const auto geometry = reader.reply(cookies.geometry);
  const auto origin = reader.reply(cookies.origin);
  if (!attributes || !geometry || !origin) return std::nullopt;

  out.title = title(reader, netName.get(), name.get());
  const std::string classes = bytes(wmClass.get());
  const size_t split = classes.find('\0');
  out.wmInstance = classes.substr(0, split);
  if (split != std::string::npos) {
    const size_t end = classes.find('\0', split + 1);
    out.wmClass = classes.substr(split + 1, end == std::string::npos ? end : end - split - 1);
  }
  if (std::string id = bytes(applicationId.get()); !id.empty()) out.applicationId = std::move(id);
  if (const auto value = cardinal(opacity.get())) out.opacity = static_cast<double>(*value) / 0xFFFFFFFFu;

  const std::vector<xcb_atom_t> types = atoms(type.get());
  const std::vector<xcb_atom_t> states = atoms(state.get());
  const bool overrideRedirect = attributes->override_redirect != 0;
  out.layer = layerOf(reader, overrideRedirect, types);
  out.normal = managed && !overrideRedirect && isNormalType(reader, types);
  out.minimized = std::find(states.begin(), states.end(), reader.connection().atom("_NET_WM_STATE_HIDDEN")) !=
                  states.end();
  out.onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !out.minimized;
  out.bounds = Rect{static_cast<double>(origin->dst_x), static_cast<double>(origin->dst_y),
                    static_cast<double>(geometry->width), static_cast<double>(geometry->height)};
  out.frame = insideShadow(out.bounds, frameExtents.get());
  return out;
}

// The owners of the windows, by the one rule (see window_owner.h).
void fillOwners(XConnection& connection, std::vector<XWindow>& windows) {
  std::vector<xcb_window_t> ids;
  ids.reserve(windows.size());
  for (const XWindow& window : windows) ids.push_back(window.id);
  const std::vector<std::optional<int32_t>> owners = windowOwners(connection, ids);
  for (size_t i = 0; i < windows.size(); ++i) windows[i].pid = owners[i];
}

struct Candidate {
  uint32_t window = 0;
  bool managed = false;
  // Position of the root child that holds it, bottom to top.
  size_t position = 0;
};

// Every top-level window to describe, front to back: managed clients in the stacking order of
// their frames, with the mapped override-redirect windows placed where they sit among those
// frames (normally above all of them). Without an EWMH window manager, the root's mapped
// children that are not override-redirect stand in for the clients.
std::vector<Candidate> candidates(Reader& reader, const TopLevel& top) {
  std::vector<xcb_get_window_attributes_cookie_t> cookies;
  cookies.reserve(top.rootChildren.size());
  for (const uint32_t child : top.rootChildren) cookies.push_back(xcb_get_window_attributes(reader.xcb(), child));
  std::unordered_map<uint32_t, size_t> positionOf;
  std::vector<Candidate> list;
  for (size_t i = 0; i < top.rootChildren.size(); ++i) {
    const uint32_t child = top.rootChildren[i];
    positionOf[child] = i;
    const auto attributes = reader.reply(cookies[i]);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
      continue;
    }
    if (attributes->override_redirect != 0) {
      list.push_back({child, false, i});
    } else if (!top.clients) {
      list.push_back({child, true, i});
    }
  }
  if (top.clients) {
    for (const uint32_t client : *top.clients) {
      const auto frame = top.frameOf.find(client);
      if (frame == top.frameOf.end()) continue;
      const auto position = positionOf.find(frame->second);
      if (position != positionOf.end()) list.push_back({client, true, position->second});
    }
  }
  // Bottom to top by frame; clients sharing a frame keep the window manager's order.
  std::stable_sort(list.begin(), list.end(),
                   [](const Candidate& a, const Candidate& b) { return a.position < b.position; });
  std::reverse(list.begin(), list.end());
  return list;
}

// The window as the layer every Linux backend shares knows it.
WindowRecord windowRecord(const XWindow& window) {
  WindowType type = WindowType::other;
  if (window.normal) type = WindowType::application;
  else if (window.layer >= popUpLayer) type = WindowType::popUp;
  return WindowRecord{.id = window.id,
                      .pid = window.pid,
                      .appId = window.applicationId.value_or(window.wmClass),
                      .title = window.title,
                      .frame = window.frame,
                      .layer = window.layer,
                      .onScreen = window.onScreen,
                      .type = type};
}

}  // namespace

std::vector<XWindow> listWindows(XConnection& connection) {
  Reader reader(connection);
  const TopLevel top = readTopLevel(reader);
  const std::vector<Candidate> list = candidates(reader, top);
  std::vector<Cookies> cookies;
  cookies.reserve(list.size());
  for (const Candidate& candidate : list) cookies.push_back(ask(reader, candidate.window));
  std::vector<XWindow> windows;
  windows.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    if (auto window = answer(reader, list[i].window, list[i].managed, cookies[i])) windows.push_back(std::move(*window));
  }
  fillOwners(connection, windows);
  return windows;
}

std::vector<WindowRecord> windowRecords(XConnection& connection) {
  std::vector<WindowRecord> records;
  for (const XWindow& window : listWindows(connection)) records.push_back(windowRecord(window));
  return records;
}

std::optional<int32_t> windowOwnerAt(XConnection& connection, Point point) {
  for (const XWindow& window : listWindows(connection)) {
    if (window.onScreen && window.bounds.contains(point)) return window.pid;
  }
  return std::nullopt;
}

std::optional<uint32_t> activeWindow(XConnection& connection) {
  Reader reader(connection);
  const auto activeCookie = reader.property(connection.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
  const auto focusCookie = xcb_get_input_focus(connection.xcb());
  const auto active = reader.reply(activeCookie);
  const auto focus = reader.reply(focusCookie);
  if (const std::vector<uint32_t> ids = windowIds(active.get()); !ids.empty() && ids.front() != XCB_WINDOW_NONE) {
    return ids.front();
  }
  if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
      focus->focus == connection.root()) {
    return std::nullopt;
  }
  // The focus sits in some client (or a child of it): find the root child that holds it, then the
  // top-level window that the same root child holds.
  uint32_t window = focus->focus;
  for (;;) {
    const auto tree = reader.reply(xcb_query_tree(connection.xcb(), window));
    if (!tree || tree->parent == XCB_WINDOW_NONE) return std::nullopt;
    if (tree->parent == connection.root()) break;
    window = tree->parent;
  }
  const TopLevel top = readTopLevel(reader);
  for (const Candidate& candidate : candidates(reader, top)) {
    const auto frame = top.frameOf.find(candidate.window);
    const uint32_t holder = frame == top.frameOf.end() ? candidate.window : frame->second;
    if (holder == window) return candidate.window;
  }
  return std::nullopt;
}

std::optional<int32_t> activeProcess(XConnection& connection) {
  const std::optional<uint32_t> active = activeWindow(connection);
  if (!active) return std::nullopt;
  for (const XWindow& window : listWindows(connection)) {
    if (window.id == *active) return window.pid;
  }
  return std::nullopt;
}

}  // namespace quorl
