#include "platform/linux/session/screen_saver_service.h"

#include <cstdlib>
#include <filesystem>

#include "platform/linux/base/bus_connection.h"

namespace quorl {

namespace {

// A screensaver service answers at once; a hung one must not hold up every command that checks
// the lock.
constexpr int screenSaverTimeoutMs = 250;

// Whether a session bus is known. Without one, GLib would start a bus of its own through
// dbus-launch (X11 autolaunch) on every lock check.
bool sessionBusKnown() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && *runtime != '\0' && std::filesystem::exists(std::filesystem::path(runtime) / "bus");
}

// A private connection to the session bus, for the lock check; null when there is none.
GObjectPtr<GDBusConnection> connectSessionBus() {
  if (!sessionBusKnown()) return nullptr;
  return connectToSessionBus();
}

}  // namespace

std::optional<bool> ScreenSaverService::active() {
  // One connection for every lock check (a new one costs a connect, authentication and Hello on
  // every command); made again once the bus closed it.
  if (!sessionBus_ || g_dbus_connection_is_closed(sessionBus_.get())) sessionBus_ = connectSessionBus();
  if (!sessionBus_) return std::nullopt;
  GErrorOut error;
  // No auto-start: a service that is not running has nothing to say about this session.
  const GVariantPtr reply(g_dbus_connection_call_sync(
      sessionBus_.get(), "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
      "GetActive", nullptr, G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, screenSaverTimeoutMs, nullptr,
      error.out()));
  if (!reply) return std::nullopt;
  gboolean active = FALSE;
  g_variant_get(reply.get(), "(b)", &active);
  return active != FALSE;
}

}  // namespace quorl
