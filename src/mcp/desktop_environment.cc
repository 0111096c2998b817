#include "mcp/desktop_environment.h"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace quorl {
namespace {

bool ownedBy(const std::string& path, bool socket) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (socket ? S_ISSOCK(info.st_mode) : S_ISREG(info.st_mode)) &&
         info.st_uid == ::getuid();
}

std::string fillIn(const char* variable, const std::string& socket, const std::string& value) {
  if (const char* present = std::getenv(variable); present && *present) {
    return std::string(variable) + "=" + present + " (from the environment)";
  }
  if (!ownedBy(socket, true)) return std::string(variable) + " is unset, and " + socket + " is not a socket of this user";
  ::setenv(variable, value.c_str(), 1);
  return std::string(variable) + "=" + value + " (fallback: " + socket + ")";
}

// The first file of this user that a pattern matches.
std::string firstOwnFile(const std::string& pattern) {
  glob_t found{};
  std::string path;
  if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
    for (size_t index = 0; index < found.gl_pathc && path.empty(); ++index) {
      if (ownedBy(found.gl_pathv[index], false)) path = found.gl_pathv[index];
    }
  }
  ::globfree(&found);
  return path;
}

// XAUTHORITY from the places display managers and Xwayland keep it: GDM, GNOME's Xwayland,
// KDE's, then the home folder's file.
std::string fillInAuthority(const std::string& runtime) {
  if (const char* present = std::getenv("XAUTHORITY"); present && *present) {
    return std::string("XAUTHORITY=") + present + " (from the environment)";
  }
  const char* home = std::getenv("HOME");
  for (const std::string& pattern : {runtime + "/gdm/Xauthority", runtime + "/.mutter-Xwaylandauth.*",
                                     runtime + "/xauth_*", std::string(home ? home : "") + "/.Xauthority"}) {
    if (std::string path = firstOwnFile(pattern); !path.empty()) {
      ::setenv("XAUTHORITY", path.c_str(), 1);
      return "XAUTHORITY=" + path + " (fallback)";
    }
  }
  return "XAUTHORITY is unset, and no authority file of this user is in " + runtime + " or the home folder";
}

}  // namespace

std::vector<std::string> adoptDesktopEnvironment() {
  const std::string runtime = "/run/user/" + std::to_string(::getuid());
  const std::string bus = runtime + "/bus";
  return {fillIn("DISPLAY", "/tmp/.X11-unix/X0", ":0"), fillInAuthority(runtime),
          fillIn("DBUS_SESSION_BUS_ADDRESS", bus, "unix:path=" + bus)};
}

}  // namespace quorl
