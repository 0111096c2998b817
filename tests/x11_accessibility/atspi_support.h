#pragma once

// What the accessibility tests of the x11 backend share: the port wired to the X window list as
// the process wires it, and element searches through the port.

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../fixtures/launched_app.h"
#include "../fixtures/plain_walk.h"
#include "platform/linux/accessibility/atspi_accessibility.h"
#include "platform/linux/base/glib_owners.h"
#include "platform/x11/base/window_list.h"
#include "platform/x11/base/x_connection.h"

namespace quorl {

inline std::vector<std::string> fixtureApp(std::vector<std::string> arguments = {}) {
  std::vector<std::string> argv{"/usr/bin/python3", QUORL_SOURCE_DIR "/tests/fixtures/x11/fixture_app.py"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

// The port with the topmost on-screen window's process as the owner of a point, and the processes
// asked to come to the front recorded.
struct AtspiFixture {
  std::unique_ptr<XConnection> connection = XConnection::open();
  std::vector<int32_t> broughtToFront;
  AtspiAccessibility accessibility{
      [this](Point point) { return windowOwnerAt(*connection, point); },
      [this](int32_t pid) {
        broughtToFront.push_back(pid);
        return true;
      },
      [this] { return activeProcess(*connection); },
      [this] { return windowRecords(*connection); }};

  std::optional<AXValue> get(const Element& element, std::string_view name) {
    return accessibility.attribute(element, name);
  }
  std::string text(const Element& element, std::string_view name) {
    std::optional<AXValue> value = get(element, name);
    const std::string* string = value ? std::get_if<std::string>(&*value) : nullptr;
    return string ? *string : "";
  }
  std::vector<Element> children(const Element& element) {
    std::optional<AXValue> value = get(element, "AXChildren");
    const auto* list = value ? std::get_if<std::vector<Element>>(&*value) : nullptr;
    return list ? *list : std::vector<Element>{};
  }
  // The application's window, waiting for it to appear on the accessibility bus.
  Element window(int32_t pid) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      Element application = accessibility.applicationElement(pid);
      std::optional<AXValue> main = application ? get(application, "AXMainWindow") : std::nullopt;
      if (const Element* window = main ? std::get_if<Element>(&*main) : nullptr) return *window;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }
  // The first element in pre-order below `root` (skipping tables' cells) that has the role and title.
  Element find(const Element& root, std::string_view role, std::string_view title) {
    std::vector<Element> stack{root};
    while (!stack.empty()) {
      Element element = stack.back();
      stack.pop_back();
      std::string elementRole = text(element, "AXRole");
      if (elementRole == role && text(element, "AXTitle") == title) return element;
      if (elementRole == "AXTable") continue;
      std::vector<Element> below = children(element);
      stack.insert(stack.end(), below.rbegin(), below.rend());
    }
    return {};
  }
};

// Every message on the accessibility bus while it lives, replies included, as dbus-monitor prints
// them (the bus lets any client eavesdrop).
class BusMonitor {
 public:
  BusMonitor() {
    GErrorOut error;
    const GObjectPtr<GDBusConnection> session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!session) throw std::runtime_error(error->message);
    const GVariantPtr reply(g_dbus_connection_call_sync(session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                        "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, error.out()));
    if (!reply) throw std::runtime_error(error->message);
    const gchar* address = nullptr;
    g_variant_get(reply.get(), "(&s)", &address);
    std::vector<std::string> args{"dbus-monitor", "--address", address};
    const int log = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0) throw std::runtime_error("cannot open " + path_.string());
    pid_ = startProgram(std::move(args), {.output = log});
    close(log);
    if (pid_ < 0) throw std::runtime_error("cannot start dbus-monitor");
    // It prints its own NameAcquired signal once it listens.
    for (int attempt = 0; attempt < 100 && std::filesystem::file_size(path_) == 0; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~BusMonitor() {
    if (pid_ > 0) stop();
    std::filesystem::remove(path_);
  }
  BusMonitor(const BusMonitor&) = delete;
  BusMonitor& operator=(const BusMonitor&) = delete;

  // Ends the monitor and answers what it saw.
  std::string stop() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    std::ifstream file(path_);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_ =
      std::filesystem::temp_directory_path() / ("quorl-bus-monitor-" + std::to_string(getpid()) + ".txt");
  pid_t pid_ = -1;
};

}  // namespace quorl
