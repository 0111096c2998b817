#pragma once

// Reading window properties: a request that can be sent among others in flight, its reply, and
// the values of the types the backend reads. Each decoder answers empty (or absent) when the
// property is missing or of another type or format than asked.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/base/x_connection.h"

namespace quorl {

// Asks for a property of `type` (XCB_GET_PROPERTY_TYPE_ANY for any), up to `length` 32-bit units:
// the default is long enough for any title, class or state list a window carries.
xcb_get_property_cookie_t askProperty(XConnection& connection, xcb_window_t window, std::string_view name,
                                      xcb_atom_t type, uint32_t length = 4096);
// The reply; empty when the window went away (or the server did: then the process ends).
XcbReply<xcb_get_property_reply_t> propertyReply(XConnection& connection, xcb_get_property_cookie_t cookie);

std::vector<uint32_t> windowIds(const xcb_get_property_reply_t* reply);
std::vector<xcb_atom_t> atoms(const xcb_get_property_reply_t* reply);
std::vector<uint32_t> cardinals(const xcb_get_property_reply_t* reply);
// The first of a CARDINAL list.
std::optional<uint32_t> cardinal(const xcb_get_property_reply_t* reply);
// The bytes of an 8-bit property, of whatever type.
std::string bytes(const xcb_get_property_reply_t* reply);
// A text property (a title): UTF8_STRING as it is, STRING decoded from ISO 8859-1; other
// encodings (COMPOUND_TEXT) are not decoded and read empty.
std::string text(XConnection& connection, const xcb_get_property_reply_t* reply);

}  // namespace quorl
