#include "platform/x11/base/window_list.h"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/x11/base/x11_screen_frames.h"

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

// Long enough for any title, class or state list a window carries (in 32-bit units).
constexpr uint32_t propertyLength = 4096;

std::vector<uint32_t> windowIds(const xcb_get_property_reply_t* reply) {
  if (reply == nullptr || reply->type != XCB_ATOM_WINDOW || reply->format != 32) return {};
  const auto* ids = static_cast<const uint32_t*>(xcb_get_property_value(reply));
  return {ids, ids + xcb_get_property_value_length(reply) / 4};
}

std::vector<xcb_atom_t> atoms(const xcb_get_property_reply_t* reply) {
  if (reply == nullptr || reply->type != XCB_ATOM_ATOM || reply->format != 32) return {};
  const auto* ids = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
  return {ids, ids + xcb_get_property_value_length(reply) / 4};
}

std::optional<uint32_t> cardinal(const xcb_get_property_reply_t* reply) {
  if (reply == nullptr || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
      xcb_get_property_value_length(reply) < 4) {
    return std::nullopt;
  }
  return *static_cast<const uint32_t*>(xcb_get_property_value(reply));
}

std::string bytes(const xcb_get_property_reply_t* reply) {
  if (reply == nullptr || reply->format != 8) return {};
  return {static_cast<const char*>(xcb_get_property_value(reply)),
          static_cast<size_t>(xcb_get_property_value_length(reply))};
}

// STRING properties are ISO 8859-1.
std::string latin1ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return out;
}

class Reader {
 public:
  explicit Reader(XConnection& connection) : connection_(connection), c_(connection.xcb()) {}

  xcb_get_property_cookie_t property(uint32_t window, std::string_view name, xcb_atom_t type) {
    return xcb_get_property(c_, 0, window, connection_.atom(name), type, 0, propertyLength);
  }
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_cookie_t cookie) {
    return checked(xcb_get_property_reply(c_, cookie, nullptr));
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
  XcbReply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_cookie_t cookie) {
    return checked(xcb_res_query_client_ids_reply(c_, cookie, nullptr));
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
  xcb_get_property_cookie_t pid, netName, name, wmClass, applicationId, opacity, type, state;
  xcb_get_window_attributes_cookie_t attributes;
  xcb_get_geometry_cookie_t geometry;
  xcb_translate_coordinates_cookie_t origin;
};

Cookies ask(Reader& reader, uint32_t window) {
  const uint32_t root = reader.connection().root();
  Cookies cookies;
  cookies.pid = reader.property(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
  cookies.netName = reader.property(window, "_NET_WM_NAME", reader.connection().atom("UTF8_STRING"));
  cookies.name = reader.property(window, "WM_NAME", XCB_GET_PROPERTY_TYPE_ANY);
  cookies.wmClass = reader.property(window, "WM_CLASS", XCB_ATOM_STRING);
  cookies.applicationId = reader.property(window, "_GTK_APPLICATION_ID", reader.connection().atom("UTF8_STRING"));
  cookies.opacity = reader.property(window, "_NET_WM_WINDOW_OPACITY", XCB_ATOM_CARDINAL);
  cookies.type = reader.property(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM);
  cookies.state = reader.property(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
  cookies.attributes = xcb_get_window_attributes(reader.xcb(), window);
  cookies.geometry = xcb_get_geometry(reader.xcb(), window);
  cookies.origin = xcb_translate_coordinates(reader.xcb(), window, root, 0, 0);
  return cookies;
}

std::string title(Reader& reader, const xcb_get_property_reply_t* netName, const xcb_get_property_reply_t* name) {
  if (netName != nullptr && netName->type == reader.connection().atom("UTF8_STRING")) {
    std::string text = bytes(netName);
    if (!text.empty()) return text;
  }
  if (name == nullptr) return {};
  if (name->type == XCB_ATOM_STRING) return latin1ToUtf8(bytes(name));
  if (name->type == reader.connection().atom("UTF8_STRING")) return bytes(name);
  // COMPOUND_TEXT and other encodings: not decoded.
  return {};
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
  const auto pid = reader.reply(cookies.pid);
  const auto netName = reader.reply(cookies.netName);
  const auto name = reader.reply(cookies.name);
  const auto wmClass = reader.reply(cookies.wmClass);
  const auto applicationId = reader.reply(cookies.applicationId);
  const auto opacity = reader.reply(cookies.opacity);
  const auto type = reader.reply(cookies.type);
  const auto state = reader.reply(cookies.state);
  const auto attributes = reader.reply(cookies.attributes);
  const auto geometry = reader.reply(cookies.geometry);
  const auto origin = reader.reply(cookies.origin);
  if (!attributes || !geometry || !origin) return std::nullopt;

  if (const auto value = cardinal(pid.get()); value && *value > 0) out.pid = static_cast<int32_t>(*value);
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
  return out;
}

// One X-Resource client-id query: which client (by a window of it) and what to tell of it.
using ClientIdQuery = xcb_res_client_id_spec_t;

// The process ids of windows without _NET_WM_PID, from the X server's own knowledge of its local
// clients (X-Resource 1.2); left absent for remote clients and servers without the extension.
void fillPidsFromServer(Reader& reader, std::vector<XWindow>& windows) {
  if (!extensionPresent(reader.xcb(), &xcb_res_id)) return;
  std::vector<std::pair<XWindow*, xcb_res_query_client_ids_cookie_t>> cookies;
  for (XWindow& window : windows) {
    if (window.pid) continue;
    const ClientIdQuery pidOfOwner{window.id, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    cookies.emplace_back(&window, xcb_res_query_client_ids(reader.xcb(), 1, &pidOfOwner));
  }
  for (auto& [window, cookie] : cookies) {
    if (const auto reply = reader.reply(cookie)) window->pid = localClientPid(*reply);
  }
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

}  // namespace

std::optional<int32_t> localClientPid(const xcb_res_query_client_ids_reply_t& reply) {
  for (auto ids = xcb_res_query_client_ids_ids_iterator(&reply); ids.rem > 0; xcb_res_client_id_value_next(&ids)) {
    if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
        xcb_res_client_id_value_value_length(ids.data) >= 1) {
      return static_cast<int32_t>(*xcb_res_client_id_value_value(ids.data));
    }
  }
  return std::nullopt;
}

std::optional<int32_t> resourceClientPid(xcb_connection_t* connection, uint32_t resource) {
  if (!extensionPresent(connection, &xcb_res_id)) return std::nullopt;
  const xcb_res_client_id_spec_t query{resource, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  XcbReply<xcb_res_query_client_ids_reply_t> reply(
      xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &query), nullptr));
  if (!reply) return std::nullopt;
  return localClientPid(*reply);
}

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
  fillPidsFromServer(reader, windows);
  return windows;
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
