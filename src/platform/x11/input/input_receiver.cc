#include "platform/x11/input/input_receiver.h"

#include <algorithm>
#include <vector>

#include "platform/x11/base/window_owner.h"
#include "platform/x11/base/x_properties.h"

namespace quorl {

namespace {

// The windows at a point of the root, from a child of the root down to the deepest one. Found
// afresh window by window (TranslateCoordinates answers the child at a point from the windows as
// they are now).
std::vector<xcb_window_t> windowsAt(XConnection& connection, int16_t x, int16_t y) {
  xcb_connection_t* xcb = connection.xcb();
  const xcb_window_t root = connection.root();
  std::vector<xcb_window_t> windows;
  for (xcb_window_t window = root;;) {
    XcbReply<xcb_translate_coordinates_reply_t> inside(
        xcb_translate_coordinates_reply(xcb, xcb_translate_coordinates(xcb, root, window, x, y), nullptr));
    if (!inside || inside->child == XCB_NONE) return windows;
    window = inside->child;
    windows.push_back(window);
  }
}

// The last of `windows`, the root when there are none.
xcb_window_t deepest(XConnection& connection, const std::vector<xcb_window_t>& windows) {
  return windows.empty() ? connection.root() : windows.back();
}

// The deepest window at a point of the root.
xcb_window_t windowAt(XConnection& connection, int16_t x, int16_t y) {
  return deepest(connection, windowsAt(connection, x, y));
}

// The deepest window that holds the pointer: the window a button press goes to without a grab.
xcb_window_t windowUnderPointer(XConnection& connection) {
  return deepest(connection, windowsUnderPointer(connection));
}

// Whether a window says it is a menu or a combo box's list: the pop-ups that grab the keyboard
// and the pointer for their application while they show. Tooltips and notifications grab nothing.
bool isMenu(XConnection& connection, xcb_window_t window) {
  const XcbReply<xcb_get_property_reply_t> reply =
      propertyReply(connection, askProperty(connection, window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, 16));
  const std::vector<xcb_atom_t> types = atoms(reply.get());
  for (const char* menu : {"_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                           "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_COMBO"}) {
    if (std::find(types.begin(), types.end(), connection.atom(menu)) != types.end()) return true;
  }
  return false;
}

// The owner of the topmost mapped menu pop-up (an override-redirect child of the root: a menu, a
// combo box's list), absent when none shows. Other pop-ups do not count: a grab while the
// allowed application shows a tooltip is not that application's.
std::optional<InputReceiver> popupOwner(XConnection& connection) {
  xcb_connection_t* xcb = connection.xcb();
  XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, xcb_query_tree(xcb, connection.root()), nullptr));
  if (!tree) return std::nullopt;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  std::vector<xcb_get_window_attributes_cookie_t> cookies;
  cookies.reserve(count);
  for (int i = 0; i < count; ++i) cookies.push_back(xcb_get_window_attributes(xcb, children[i]));
  std::vector<xcb_window_t> mapped;
  for (int i = 0; i < count; ++i) {
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(xcb, cookies[i], nullptr));
    if (attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
      mapped.push_back(children[i]);
    }
  }
  // Children come bottom to top. A pop-up shows on the screen: mapped override-redirect windows
  // off it are helpers (openbox keeps its _NET_SUPPORTING_WM_CHECK window mapped at -100,-100).
  const xcb_screen_t& screen = connection.screen();
  for (auto window = mapped.rbegin(); window != mapped.rend(); ++window) {
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(xcb, xcb_get_geometry(xcb, *window), nullptr));
    if (!geometry || geometry->x + geometry->width <= 0 || geometry->y + geometry->height <= 0 ||
        geometry->x >= screen.width_in_pixels || geometry->y >= screen.height_in_pixels ||
        !isMenu(connection, *window)) {
      continue;
    }
    return InputReceiver{windowOwner(connection, *window)};
  }
  return std::nullopt;
}

// Whose grab a press would go to: when a grab is held by another client, its owner as far as
// its menu tells, else nobody known; absent when no other client holds one. The probe grabs
// `window` itself, where the input would go anyway: a grab of the window that has the focus
// (or the pointer) moves neither, so the person's window sees no focus or crossing events.
std::optional<InputReceiver> grabHolder(XConnection& connection, uint8_t status) {
  if (status != XCB_GRAB_STATUS_ALREADY_GRABBED && status != XCB_GRAB_STATUS_FROZEN) return std::nullopt;
  return popupOwner(connection).value_or(InputReceiver{});
}

// The keyboard grab status against a probe grab of `window`; the probe is let go at once.
uint8_t keyboardGrabStatus(xcb_connection_t* xcb, xcb_window_t window) {
  XcbReply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
      xcb, xcb_grab_keyboard(xcb, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
  if (!reply) return XCB_GRAB_STATUS_NOT_VIEWABLE;
  if (reply->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(xcb, XCB_CURRENT_TIME);
  return reply->status;
}

// The window key events go to without a grab: the focus window, or the window under the pointer
// when the focus follows it (PointerRoot, or the focus on the root); XCB_NONE when the focus is
// nowhere and keys are dropped.
xcb_window_t keyboardWindow(XConnection& connection) {
  xcb_connection_t* xcb = connection.xcb();
  XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
  if (!focus || focus->focus == XCB_NONE) return XCB_NONE;
  if (focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == connection.root()) {
    return windowUnderPointer(connection);
  }
  return focus->focus;
}

}  // namespace

InputReceiver keyboardReceiver(XConnection& connection) {
  const xcb_window_t window = keyboardWindow(connection);
  if (window == XCB_NONE) return InputReceiver{};
  if (std::optional<InputReceiver> holder = grabHolder(connection, keyboardGrabStatus(connection.xcb(), window))) {
    return *holder;
  }
  return InputReceiver{windowOwner(connection, window)};
}

std::vector<xcb_window_t> windowsUnderPointer(XConnection& connection) {
  // The server's own record of the window under the pointer, which QueryPointer answers from, is
  // brought up to date only by the next pointer motion, so a pop-up mapped under a pointer at
  // rest reads as absent there while a press would already go to it (seen with Xvfb 21).
  xcb_connection_t* xcb = connection.xcb();
  XcbReply<xcb_query_pointer_reply_t> pointer(
      xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, connection.root()), nullptr));
  if (!pointer) return {};
  return windowsAt(connection, pointer->root_x, pointer->root_y);
}

InputReceiver pointerReceiver(XConnection& connection, const std::vector<xcb_window_t>& underPointer) {
  xcb_connection_t* xcb = connection.xcb();
  const xcb_window_t window = deepest(connection, underPointer);
  XcbReply<xcb_grab_pointer_reply_t> reply(xcb_grab_pointer_reply(
      xcb,
      xcb_grab_pointer(xcb, 0, window, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
      nullptr));
  const uint8_t status = reply ? reply->status : uint8_t{XCB_GRAB_STATUS_NOT_VIEWABLE};
  if (status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_pointer(xcb, XCB_CURRENT_TIME);
  if (std::optional<InputReceiver> holder = grabHolder(connection, status)) return *holder;
  return InputReceiver{windowOwner(connection, window)};
}

bool focusWithin(XConnection& connection, const std::vector<xcb_window_t>& windows) {
  xcb_connection_t* xcb = connection.xcb();
  XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
  if (!focus || windows.empty()) return false;
  // Most often the focus is the client window at the point itself: no need to climb the tree.
  if (std::find(windows.begin(), windows.end(), focus->focus) != windows.end()) return true;
  for (xcb_window_t window = focus->focus; window != XCB_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT;) {
    if (window == windows.front()) return true;
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, xcb_query_tree(xcb, window), nullptr));
    if (!tree || tree->parent == XCB_NONE) return false;
    window = tree->parent;
  }
  return false;
}

InputReceiver dropReceiver(XConnection& connection, int16_t x, int16_t y) {
  return InputReceiver{windowOwner(connection, windowAt(connection, x, y))};
}

std::vector<xcb_window_t> keyPath(XConnection& connection) {
  xcb_connection_t* xcb = connection.xcb();
  XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
  if (!focus || focus->focus == XCB_NONE) return {};
  std::vector<xcb_window_t> path;
  const std::vector<xcb_window_t> underPointer = windowsUnderPointer(connection);
  auto below = underPointer.begin();
  if (focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == connection.root()) {
    path.push_back(connection.root());
  } else {
    for (xcb_window_t window = focus->focus; window != XCB_NONE;) {
      path.insert(path.begin(), window);
      XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, xcb_query_tree(xcb, window), nullptr));
      if (!tree) return {};
      window = tree->parent;
    }
    // Below the focus window, a key goes on to the window under the pointer inside it.
    below = std::find(underPointer.begin(), underPointer.end(), focus->focus);
    if (below != underPointer.end()) ++below;
  }
  path.insert(path.end(), below, underPointer.end());
  return path;
}

bool keyboardHeldWithoutPopup(XConnection& connection) {
  xcb_window_t window = keyboardWindow(connection);
  if (window == XCB_NONE) window = connection.root();
  const uint8_t status = keyboardGrabStatus(connection.xcb(), window);
  if (status != XCB_GRAB_STATUS_ALREADY_GRABBED && status != XCB_GRAB_STATUS_FROZEN) return false;
  return !popupOwner(connection);
}

}  // namespace quorl
