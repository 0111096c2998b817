#pragma once

// The desktop's settings that an XSETTINGS manager (gnome-settings-daemon, xfsettingsd, …)
// publishes on the X display: where GTK applications on X11 read their icon theme, among others.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/x11/base/x_connection.h"

namespace quorl {

// The string setting `name` ("Net/IconThemeName") in the contents of an _XSETTINGS_SETTINGS
// property; absent when it is not there, is not a string or the data is malformed.
std::optional<std::string> xsettingString(std::string_view data, std::string_view name);

// The string setting `name` of the display's settings manager; absent when there is no manager
// or it has no such string.
std::optional<std::string> xsettingString(XConnection& connection, std::string_view name);

}  // namespace quorl
