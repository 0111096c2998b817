#include "platform/x11/input/xkb_focus_ping.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

#include "platform/x11/base/x_connection.h"
#include "platform/x11/base/round_trip.h"

namespace quorl {

namespace {

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
  XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  if (!reply) return XCB_ATOM_NONE;
  return reply->atom;
}

}  // namespace

std::unique_ptr<FocusPing> FocusPing::open(const std::string& display) {
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  const xcb_atom_t protocols = intern(connection, "WM_PROTOCOLS");
  const xcb_atom_t ping = intern(connection, "_NET_WM_PING");
  if (screens.rem == 0 || protocols == XCB_ATOM_NONE || ping == XCB_ATOM_NONE) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<FocusPing>(new FocusPing(connection, screens.data->root, protocols, ping));
}

FocusPing::FocusPing(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t protocols, xcb_atom_t ping)
    : connection_(connection), root_(root), protocols_(protocols), ping_(ping) {}

FocusPing::~FocusPing() { xcb_disconnect(connection_); }

xcb_window_t FocusPing::pingableFocus() {
  XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT) return XCB_NONE;
  // The focus may sit on a child of the application's top-level window, which carries the
  // protocols.
  xcb_window_t window = focus->focus;
  for (int depth = 0; depth < 8 && window != XCB_NONE && window != root_; ++depth) {
    XcbReply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, protocols_, XCB_ATOM_ATOM, 0, 32), nullptr));
    if (property && property->type == XCB_ATOM_ATOM && property->format == 32) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(property.get()));
      const int count = xcb_get_property_value_length(property.get()) / 4;
      return std::find(atoms, atoms + count, ping_) != atoms + count ? window : XCB_NONE;
    }
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    window = tree ? tree->parent : XCB_NONE;
  }
  return XCB_NONE;
}

void FocusPing::listen(bool on) {
  const uint32_t mask = on ? XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : XCB_EVENT_MASK_NO_EVENT;
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
}

bool FocusPing::pingFocus(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const xcb_window_t window = pingableFocus();
  if (window == XCB_NONE) return false;
  const uint32_t tag = ++pings_;
  listen(true);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = protocols_;
  // The fourth field, unused by the protocol, carries a tag: the answer is the message sent back whole.
  message.data.data32[0] = ping_;
  message.data.data32[1] = XCB_CURRENT_TIME;
  message.data.data32[2] = window;
  message.data.data32[3] = tag;
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(connection_);
  const bool answered = awaitAnswer(window, tag, deadline);
  listen(false);
  roundTrip(connection_);
  // Whatever else the root reported meanwhile is of no interest.
  while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_queued_event(connection_)}) {
  }
  return answered;
}

bool FocusPing::awaitAnswer(xcb_window_t window, uint32_t tag, std::chrono::steady_clock::time_point deadline) {
  using std::chrono::steady_clock;
  // A wait looks up now and then whether its end was brought forward.
  constexpr std::chrono::milliseconds slice(20);
  for (;;) {
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
      if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) continue;
      const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
      if (answer->type == protocols_ && answer->data.data32[0] == ping_ && answer->data.data32[2] == window &&
          answer->data.data32[3] == tag) {
        return true;
      }
    }
    if (xcb_connection_has_error(connection_) != 0) return false;
    const steady_clock::time_point end = std::min(deadline, steady_clock::time_point(steady_clock::duration(latest_)));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
    poll(&readable, 1, static_cast<int>(std::min(left, slice).count()));
  }
}

}  // namespace quorl
