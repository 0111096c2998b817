#pragma once

// Where input goes on the X server at this moment, and the process behind it: the window with
// the keyboard focus or under the pointer, a client that holds an active grab of the keyboard or
// the pointer, a client that grabbed a key combination. Read while the server is held
// (`ServerHold`), so that the answer still holds for the events sent before letting go: XTest
// hands a fake event to its receiver within the request that fakes it.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/x11/base/x_connection.h"

namespace quorl {

// Holds the X server for this connection: no request of another client is handled until it is
// let go. Hold it briefly: every other client waits meanwhile.
class ServerHold {
 public:
  explicit ServerHold(xcb_connection_t* connection) : connection_(connection) { xcb_grab_server(connection_); }
  ~ServerHold() {
    xcb_ungrab_server(connection_);
    xcb_flush(connection_);
  }
  ServerHold(const ServerHold&) = delete;
  ServerHold& operator=(const ServerHold&) = delete;

 private:
  xcb_connection_t* connection_;
};

// The process that receives input; `pid` is absent when nobody does or it cannot be told.
struct InputReceiver {
  std::optional<int32_t> pid;
};

// Who receives the next key press: the client holding a keyboard grab, else the owner of the
// focus window (or of the window under the pointer when the focus follows the pointer).
InputReceiver keyboardReceiver(XConnection& connection);
// The windows that hold the pointer, from a child of the root down to the deepest one.
std::vector<xcb_window_t> windowsUnderPointer(XConnection& connection);
// Who receives a button press where the pointer is now: the client holding a pointer grab, else
// the owner of the deepest of the windows under the pointer.
InputReceiver pointerReceiver(XConnection& connection, const std::vector<xcb_window_t>& underPointer);
// Whether the keyboard focus is in one of `windows` (those at a point, from a child of the root
// down) or elsewhere inside the first of them, the top-level window.
bool focusWithin(XConnection& connection, const std::vector<xcb_window_t>& windows);
// Who a drag dropped at this point of the root goes to: the owner of the deepest window there.
// The dragging application holds the pointer from the press on, but the window under the point
// decides where its drop lands.
InputReceiver dropReceiver(XConnection& connection, int16_t x, int16_t y);
// The windows whose passive grabs a key press meets, root first: the focus window and its
// ancestors, then the windows under the pointer inside the focus window (or under the pointer
// from the root on when the focus follows the pointer). Empty when keys go nowhere.
std::vector<xcb_window_t> keyPath(XConnection& connection);
// Whether another client holds a keyboard grab without showing a menu: a prompt that wants its
// keys to itself, as password prompts do. A menu's grab comes with its pop-up.
bool keyboardHeldWithoutPopup(XConnection& connection);

}  // namespace quorl
