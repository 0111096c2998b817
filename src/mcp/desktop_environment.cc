#include "mcp/desktop_environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace quorl {
namespace {

bool ownSocket(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

std::string fillIn(const char* variable, const std::string& socket, const std::string& value) {
  if (const char* present = std::getenv(variable); present && *present) {
    return std::string(variable) + "=" + present + " (from the environment)";
  }
  if (!ownSocket(socket)) return std::string(variable) + " is unset, and " + socket + " is not a socket of this user";
  ::setenv(variable, value.c_str(), 1);
  return std::string(variable) + "=" + value + " (fallback: " + socket + ")";
}

}  // namespace

std::vector<std::string> adoptDesktopEnvironment() {
  const std::string bus = "/run/user/" + std::to_string(::getuid()) + "/bus";
  return {fillIn("DISPLAY", "/tmp/.X11-unix/X0", ":0"), fillIn("DBUS_SESSION_BUS_ADDRESS", bus, "unix:path=" + bus)};
}

}  // namespace quorl
