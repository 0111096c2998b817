#include "platform/x11/base/x_properties.h"

namespace quorl {

namespace {

template <class T>
std::vector<T> values(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
  if (reply == nullptr || reply->type != type || reply->format != 32) return {};
  const auto* first = static_cast<const T*>(xcb_get_property_value(reply));
  return {first, first + xcb_get_property_value_length(reply) / 4};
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

}  // namespace

xcb_get_property_cookie_t askProperty(XConnection& connection, xcb_window_t window, std::string_view name,
                                      xcb_atom_t type, uint32_t length) {
  return xcb_get_property(connection.xcb(), 0, window, connection.atom(name), type, 0, length);
}

XcbReply<xcb_get_property_reply_t> propertyReply(XConnection& connection, xcb_get_property_cookie_t cookie) {
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection.xcb(), cookie, nullptr));
  if (!reply) connection.checkAlive();
  return reply;
}

std::vector<uint32_t> windowIds(const xcb_get_property_reply_t* reply) { return values<uint32_t>(reply, XCB_ATOM_WINDOW); }

std::vector<xcb_atom_t> atoms(const xcb_get_property_reply_t* reply) { return values<xcb_atom_t>(reply, XCB_ATOM_ATOM); }

std::vector<uint32_t> cardinals(const xcb_get_property_reply_t* reply) {
  return values<uint32_t>(reply, XCB_ATOM_CARDINAL);
}

std::optional<uint32_t> cardinal(const xcb_get_property_reply_t* reply) {
  const std::vector<uint32_t> list = cardinals(reply);
  if (list.empty()) return std::nullopt;
  return list.front();
}

std::string bytes(const xcb_get_property_reply_t* reply) {
  if (reply == nullptr || reply->format != 8) return {};
  return {static_cast<const char*>(xcb_get_property_value(reply)),
          static_cast<size_t>(xcb_get_property_value_length(reply))};
}

std::string text(XConnection& connection, const xcb_get_property_reply_t* reply) {
  if (reply == nullptr) return {};
  if (reply->type == XCB_ATOM_STRING) return latin1ToUtf8(bytes(reply));
  if (reply->type == connection.atom("UTF8_STRING")) return bytes(reply);
  return {};
}

}  // namespace quorl
