#include "platform/x11/base/x_connection.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace quorl {

namespace {

std::string connectedName;

// libX11 calls this when the connection breaks and would otherwise exit silently with status 1.
int onLostServer(Display*) {
  std::fprintf(stderr, "quorl-computer: lost the connection to the X server %s\n", connectedName.c_str());
  std::fflush(stderr);
  _exit(1);
}

// Protocol errors of Xlib requests (a window that went away meanwhile) are part of normal
// operation: the caller sees an empty reply. The default handler would end the process.
int onProtocolError(Display*, XErrorEvent*) { return 0; }

}  // namespace

void FreeDeleter::operator()(void* pointer) const { std::free(pointer); }

bool extensionPresent(xcb_connection_t* connection, xcb_extension_t* extension) {
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
  return data != nullptr && data->present != 0;
}

std::unique_ptr<XConnection> XConnection::open() {
  static const bool threadsReady = XInitThreads() != 0;
  (void)threadsReady;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return nullptr;
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return nullptr;
  return std::unique_ptr<XConnection>(new XConnection(display, name));
}

XConnection::XConnection(Display* display, std::string name)
    : display_(display), xcb_(XGetXCBConnection(display)), name_(std::move(name)) {
  XSetEventQueueOwner(display_, XCBOwnsEventQueue);
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data;
  connectedName = name_;
  XSetIOErrorHandler(onLostServer);
  XSetErrorHandler(onProtocolError);
}

XConnection::~XConnection() { XCloseDisplay(display_); }

xcb_atom_t XConnection::atom(std::string_view name) {
  std::lock_guard guard(atomsLock_);
  const std::string key(name);
  if (auto found = atoms_.find(key); found != atoms_.end()) return found->second;
  const auto cookie = xcb_intern_atom(xcb_, 0, static_cast<uint16_t>(key.size()), key.data());
  XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(xcb_, cookie, nullptr));
  if (!reply) {
    checkAlive();
    return XCB_ATOM_NONE;
  }
  atoms_.emplace(key, reply->atom);
  return reply->atom;
}

void XConnection::watchForLoss() {
  // Asking only for the peer's hang-up, poll wakes when the server goes away and not for the
  // events and replies that arrive meanwhile, which stay for the connection's readers.
  std::thread([this] {
    pollfd socket{xcb_get_file_descriptor(xcb_), POLLRDHUP, 0};
    for (;;) {
      if (poll(&socket, 1, -1) > 0 && (socket.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) {
        onLostServer(display_);
      }
    }
  }).detach();
}

void XConnection::checkAlive() {
  if (xcb_connection_has_error(xcb_) != 0) onLostServer(display_);
}

}  // namespace quorl
