#pragma once

// The one connection of the process to the X server: Xlib owns it (so that a lost server is
// reported through Xlib's I/O error handler) and XCB speaks on it, with requests in flight.

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

typedef struct _XDisplay Display;

namespace quorl {

class XConnection {
 public:
  // Connects to the display named by $DISPLAY; null when there is none or it cannot be reached.
  // The first connection installs the handlers that end the process, with a message on standard
  // error and status 1, when the server goes away later.
  static std::unique_ptr<XConnection> open();
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  xcb_connection_t* xcb() const { return xcb_; }
  Display* xlib() const { return display_; }
  const xcb_screen_t& screen() const { return *screen_; }
  xcb_window_t root() const { return screen_->root; }
  // The display's name, for messages.
  const std::string& name() const { return name_; }

  // The atom of a name, interned once.
  xcb_atom_t atom(std::string_view name);

  // Ends the process as the I/O error handler does when the connection has broken; call after a
  // reply came back empty.
  void checkAlive();
  // Watches the connection from a thread of its own and ends the process the same way as soon
  // as the server goes away, also while no request is running.
  void watchForLoss();

 private:
  XConnection(Display* display, std::string name);

  Display* display_;
  xcb_connection_t* xcb_;
  const xcb_screen_t* screen_;
  std::string name_;
  std::mutex atomsLock_;
  std::unordered_map<std::string, xcb_atom_t> atoms_;
};

// Frees a reply or other malloc'ed XCB result.
struct FreeDeleter {
  void operator()(void* pointer) const;
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// Whether the server has the extension; asked of the server once per connection.
bool extensionPresent(xcb_connection_t* connection, xcb_extension_t* extension);

}  // namespace quorl
