#pragma once

// The process's private connection to the accessibility bus of at-spi2 and the one way every
// AT-SPI call is made on it: many calls in flight at once, each bounded by its own time-out,
// answered on a main context of our own so that nothing else's main loop is involved.

#include <atspi/atspi-constants.h>
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/base/glib_owners.h"

namespace quorl {

// An AT-SPI object: the unique bus name of its application and its object path.
struct AtspiRef {
  std::string bus;
  std::string path;
  friend bool operator==(const AtspiRef&, const AtspiRef&) = default;
};

// The path of every application's root accessible, and the path AT-SPI uses for "no object".
inline constexpr std::string_view atspiRootPath = ATSPI_DBUS_PATH_ROOT;
inline constexpr std::string_view atspiNullPath = ATSPI_DBUS_PATH_NULL;

struct BusCall {
  std::string bus;
  std::string path;
  std::string interface;
  std::string method;
  // The arguments as one tuple; null for none.
  GVariantPtr parameters;
  // The type the reply must have; a reply of another type counts as a failure.
  std::string replyType;
  int timeoutMs = 1500;
  // Whether the bus may start the service that owns `bus` when none does.
  bool startService = false;
};

struct BusReply {
  // The reply tuple; null when the call failed or timed out.
  GVariantPtr value;
  bool timedOut = false;
};

// A signal an application sent on the accessibility bus: its sender's unique name, the object
// that sent it, the signal's interface and name, and its arguments.
struct BusSignal {
  std::string sender;
  std::string path;
  std::string interface;
  std::string member;
  GVariant* arguments;
};

// The accessibility events the process listens to: the focus events screen readers follow,
// the legacy "focus:" and a state change of "focused".
struct EventSubscription {
  // As AT-SPI's registry names the event ("object:state-changed:focused").
  std::string event;
  std::string interface;
  std::string member;
  // The first argument the signal must carry ("focused"); empty for any.
  std::string detail;
};
const std::vector<EventSubscription>& focusEvents();
// The events that say an application's tree changed in a way a read shows: children, names,
// descriptions, values, the states reads look at, extents, text, visible data, windows opened,
// moved or closed, pages loaded.
const std::vector<EventSubscription>& changeEvents();

class AtspiBus {
 public:
  // `onFocus` hears every signal of `focusEvents()` and `onChange` every one of `changeEvents()`
  // (a focus event may reach both) and the bus daemon's NameOwnerChanged of the registry, on the
  // thread that makes calls, while a call or `takeSignals` runs.
  AtspiBus(std::function<void(const BusSignal&)> onFocus, std::function<void(const BusSignal&)> onChange);
  ~AtspiBus();
  AtspiBus(const AtspiBus&) = delete;
  AtspiBus& operator=(const AtspiBus&) = delete;

  // Whether the accessibility bus can be reached; connects when there is no live connection.
  bool reachable();
  // Counts the connections made: a new one is a new bus whose unique names may repeat the old
  // bus's, so whatever was learnt about names, processes and elements of an older one is void.
  uint64_t generation();
  // Hands the signals that arrived since the last call to `onSignal`.
  void takeSignals();
  // Makes the calls with all of them in flight at once and answers when every one is back or has
  // timed out, replies in the order of the calls. Without a live connection every reply is a
  // failure: only `reachable` and `generation` connect anew.
  std::vector<BusReply> callAll(std::vector<BusCall>& calls);
  BusReply call(BusCall call);
  // Sets the session's org.a11y.Status IsEnabled switch, which Qt and Chromium-based applications
  // wait for before they expose anything; answers whether it was set.
  bool enableAccessibility();

 private:
  bool connectLocked();
  void listenLocked();
  // Registers our listeners with the registry, all at once.
  void registerEventsLocked();
  std::vector<BusReply> callAllLocked(std::vector<BusCall>& calls);
  static void registryOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                   GVariant* arguments, gpointer bus);
  static void signalArrived(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                            const gchar* member, GVariant* arguments, gpointer listener);

  std::function<void(const BusSignal&)> onFocus_;
  std::function<void(const BusSignal&)> onChange_;
  std::mutex mutex_;
  // Declared first, so that it outlives the connection whose subscriptions belong to it.
  GMainContextPtr context_;
  GObjectPtr<GDBusConnection> connection_;
  uint64_t generation_ = 0;
  bool saidUnreachable_ = false;
  // The registry started anew since our listeners were registered.
  bool registryRestarted_ = false;
};

// A property of an AT-SPI interface as a Properties.Get call.
BusCall propertyCall(const AtspiRef& ref, std::string_view interface, std::string_view property, int timeoutMs);
// The value inside a Properties.Get reply ("(v)"); null when there is none.
GVariantPtr propertyValue(const BusReply& reply);

}  // namespace quorl
