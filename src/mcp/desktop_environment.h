#pragma once

// Hosts start MCP servers with a stripped environment, often without DISPLAY and the session
// bus address. These fill them in from the usual places, and only from places of our own user.

#include <string>
#include <vector>

namespace quorl {

// Sets DISPLAY to ":0" when it is unset and /tmp/.X11-unix/X0 is a socket owned by this user;
// XAUTHORITY, when it is unset, to the first authority file of this user that GDM, Xwayland (GNOME
// or KDE) or the home folder holds; and DBUS_SESSION_BUS_ADDRESS to /run/user/UID/bus when it is
// unset and that is such a socket. Answers one line for each variable: what was used, or why it
// is still unset.
std::vector<std::string> adoptDesktopEnvironment();

}  // namespace quorl
