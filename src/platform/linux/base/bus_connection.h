#pragma once

// Private connections to a D-Bus message bus. Private, so that a bus that goes away closes the
// connection instead of ending the process (GLib's shared bus connection exits on close).

#include <gio/gio.h>

#include <string>

#include "platform/linux/base/glib_owners.h"

namespace quorl {

// A connection to the message bus at `address`; null, with `error` set, when it cannot be made.
GObjectPtr<GDBusConnection> connectToBus(const std::string& address, GErrorOut& error);
// A connection to the session bus; null when there is none or it cannot be reached.
GObjectPtr<GDBusConnection> connectToSessionBus();

}  // namespace quorl
