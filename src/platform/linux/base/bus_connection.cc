#include "platform/linux/base/bus_connection.h"

namespace quorl {

GObjectPtr<GDBusConnection> connectToBus(const std::string& address, GErrorOut& error) {
  const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  return GObjectPtr<GDBusConnection>(
      g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, error.out()));
}

GObjectPtr<GDBusConnection> connectToSessionBus() {
  GErrorOut error;
  const GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!address) return nullptr;
  return connectToBus(address.get(), error);
}

}  // namespace quorl
