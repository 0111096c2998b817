#include "platform/linux/accessibility/atspi_bus.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/linux/base/bus_connection.h"

namespace quorl {
namespace {

// How long the set-up calls on the session bus may take.
constexpr int setupTimeoutMs = 1500;
// At most this many calls are in flight at once; the bus allows far more, the applications'
// queues are the reason to stop somewhere.
constexpr size_t maxInFlight = 8192;

// Makes the current thread's default main context ours while calls are made, so that their
// callbacks are dispatched there and nowhere else.
class ThreadDefault {
 public:
  explicit ThreadDefault(GMainContext* context) : context_(context) { g_main_context_push_thread_default(context_); }
  ~ThreadDefault() { g_main_context_pop_thread_default(context_); }
  ThreadDefault(const ThreadDefault&) = delete;
  ThreadDefault& operator=(const ThreadDefault&) = delete;

 private:
  GMainContext* context_;
};

struct Pending {
  BusReply* reply;
  size_t* remaining;
};

void callDone(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GErrorOut error;
  pending->reply->value.reset(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  if (!pending->reply->value) pending->reply->timedOut = g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
  --*pending->remaining;
}

// The accessibility bus's address: $AT_SPI_BUS_ADDRESS, as at-spi2's own clients honour it, else
// what the session's org.a11y.Bus says (D-Bus starts it on demand).
std::optional<std::string> accessibilityBusAddress() {
  if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) return std::string(address);
  GObjectPtr<GDBusConnection> session = connectToSessionBus();
  if (!session) return std::nullopt;
  GErrorOut error;
  const GVariantPtr reply(g_dbus_connection_call_sync(session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                      "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                      G_DBUS_CALL_FLAGS_NONE, setupTimeoutMs, nullptr, error.out()));
  if (!reply) {
    std::fprintf(stderr, "quorl-computer: no accessibility bus: %s\n", error->message);
    return std::nullopt;
  }
  const gchar* address = nullptr;
  g_variant_get(reply.get(), "(&s)", &address);
  return std::string(address);
}

// The D-Bus member of an event's name ("children-changed" is ChildrenChanged).
std::string signalMember(std::string_view event) {
  std::string member;
  bool upper = true;
  for (char c : event) {
    if (c == '-') {
      upper = true;
      continue;
    }
    member += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return member;
}

}  // namespace

const std::vector<EventSubscription>& focusEvents() {
  static const std::vector<EventSubscription> events{
      {"object:state-changed:focused", ATSPI_DBUS_INTERFACE_EVENT_OBJECT, "StateChanged", "focused"},
      {"focus:", "org.a11y.atspi.Event.Focus", "Focus", ""},
  };
  return events;
}

const std::vector<EventSubscription>& changeEvents() {
  // Not "object:" whole: GTK 3 tree views (3.24) tell of every cell they make for a reader (5000
  // "widget" and "renderer" property changes and 5000 "defunct" states for a read of a list of
  // 5000 rows), and with those on the application answered the read too late.
  static const std::vector<EventSubscription> events = [] {
    const std::string object = ATSPI_DBUS_INTERFACE_EVENT_OBJECT;
    std::vector<EventSubscription> list;
    for (const char* member : {"children-changed", "bounds-changed", "text-changed", "visible-data-changed",
                               "selection-changed", "attributes-changed", "model-changed", "row-inserted",
                               "row-deleted", "row-reordered", "column-inserted", "column-deleted",
                               "column-reordered"}) {
      list.push_back({std::string("object:") + member, object, signalMember(member), ""});
    }
    for (const char* property :
         {"accessible-name", "accessible-description", "accessible-value", "accessible-role", "accessible-parent"}) {
      list.push_back({std::string("object:property-change:") + property, object, "PropertyChange", property});
    }
    // The states the reads look at (atspi_state in atspi_roles.h).
    for (const char* state : {"active", "checked", "editable", "enabled", "expandable", "expanded", "focused",
                              "indeterminate", "manages-descendants", "multi-line", "pressed", "selected",
                              "sensitive", "showing", "visible"}) {
      list.push_back({std::string("object:state-changed:") + state, object, "StateChanged", state});
    }
    list.push_back({"window:", "org.a11y.atspi.Event.Window", "", ""});
    list.push_back({"document:", "org.a11y.atspi.Event.Document", "", ""});
    return list;
  }();
  return events;
}

AtspiBus::AtspiBus(std::function<void(const BusSignal&)> onFocus, std::function<void(const BusSignal&)> onChange)
    : onFocus_(std::move(onFocus)), onChange_(std::move(onChange)), context_(g_main_context_new()) {}

AtspiBus::~AtspiBus() {
  if (connection_) g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
}

bool AtspiBus::connectLocked() {
  if (connection_ && !g_dbus_connection_is_closed(connection_.get())) return true;
  connection_.reset();
  std::optional<std::string> address = accessibilityBusAddress();
  if (!address) return false;
  GErrorOut error;
  {
    // The connection's own signal subscriptions belong to our context too.
    ThreadDefault scope(context_.get());
    connection_ = connectToBus(*address, error);
  }
  if (!connection_) {
    // Said once per outage: every request asks again.
    if (!saidUnreachable_) std::fprintf(stderr, "quorl-computer: cannot connect to the accessibility bus: %s\n", error->message);
    saidUnreachable_ = true;
    return false;
  }
  saidUnreachable_ = false;
  g_dbus_connection_set_exit_on_close(connection_.get(), FALSE);
  ++generation_;
  listenLocked();
  return true;
}

void AtspiBus::signalArrived(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                             const gchar* member, GVariant* arguments, gpointer listener) {
  (*static_cast<std::function<void(const BusSignal&)>*>(listener))(
      BusSignal{sender ? sender : "", path, interface, member, arguments});
}

void AtspiBus::listenLocked() {
  const std::pair<const std::vector<EventSubscription>*, std::function<void(const BusSignal&)>*> listeners[] = {
      {&focusEvents(), &onFocus_}, {&changeEvents(), &onChange_}};
  {
    // The signals are dispatched on our context, so only while we make calls or take them.
    ThreadDefault scope(context_.get());
    for (const auto& [events, listener] : listeners) {
      for (const EventSubscription& event : *events) {
        g_dbus_connection_signal_subscribe(connection_.get(), nullptr, event.interface.c_str(),
                                           event.member.empty() ? nullptr : event.member.c_str(), nullptr,
                                           event.detail.empty() ? nullptr : event.detail.c_str(),
                                           G_DBUS_SIGNAL_FLAGS_NONE, signalArrived, listener, nullptr);
      }
    }
  }
  // The registry restarting (at-spi2-registryd killed and activated again) knows none of our
  // listeners.
  {
    ThreadDefault scope(context_.get());
    g_dbus_connection_signal_subscribe(connection_.get(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                                       "/org/freedesktop/DBus", ATSPI_DBUS_NAME_REGISTRY, G_DBUS_SIGNAL_FLAGS_NONE,
                                       registryOwnerChanged, this, nullptr);
  }
  registerEventsLocked();
}

void AtspiBus::registerEventsLocked() {
  // Toolkits bridged by at-spi2-atk (GTK 3, Firefox, Chromium, LibreOffice) send an event only
  // once some client has registered for it with the registry, and at-spi2-atk (2.46) publishes an
  // application's cache object (org.a11y.atspi.Cache at /org/a11y/atspi/cache) only then too.
  // The registry tells the applications of a listener before it answers, and each application
  // takes its messages in order: whatever it answers us after this, it answers with our events on.
  // The registrations are in flight at once: one after the other they were 40 ms of every start.
  std::vector<const EventSubscription*> events;
  std::vector<BusCall> registrations;
  for (const auto* list : {&focusEvents(), &changeEvents()}) {
    for (const EventSubscription& event : *list) {
      events.push_back(&event);
      // The registry is started on demand, as at-spi2's own clients have it.
      registrations.push_back(BusCall{ATSPI_DBUS_NAME_REGISTRY, ATSPI_DBUS_PATH_REGISTRY, ATSPI_DBUS_INTERFACE_REGISTRY,
                                      "RegisterEvent", sinkVariant(g_variant_new("(s)", event.event.c_str())), "",
                                      setupTimeoutMs, true});
    }
  }
  std::vector<BusReply> replies = callAllLocked(registrations);
  for (size_t i = 0; i < replies.size(); ++i) {
    if (!replies[i].value) {
      std::fprintf(stderr, "quorl-computer: the accessibility registry did not take our listener of %s\n",
                   events[i]->event.c_str());
    }
  }
  registryRestarted_ = false;
}

void AtspiBus::registryOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                    GVariant* arguments, gpointer data) {
  auto* bus = static_cast<AtspiBus*>(data);
  const gchar* newOwner = nullptr;
  g_variant_get(arguments, "(&s&s&s)", nullptr, nullptr, &newOwner);
  // Our listeners are registered again at the next call, outside this dispatch.
  if (newOwner && *newOwner) bus->registryRestarted_ = true;
  bus->onChange_(BusSignal{"", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged", arguments});
}

bool AtspiBus::reachable() {
  std::lock_guard lock(mutex_);
  return connectLocked();
}

uint64_t AtspiBus::generation() {
  std::lock_guard lock(mutex_);
  connectLocked();
  return generation_;
}

void AtspiBus::takeSignals() {
  std::lock_guard lock(mutex_);
  if (!connection_) return;
  ThreadDefault scope(context_.get());
  while (g_main_context_iteration(context_.get(), FALSE)) {
  }
}

std::vector<BusReply> AtspiBus::callAll(std::vector<BusCall>& calls) {
  // A read answered from facts already read asks for nothing many times over.
  if (calls.empty()) return {};
  std::lock_guard lock(mutex_);
  // No new connection here: the names in the calls belong to the bus they were learnt on.
  if (!connection_ || g_dbus_connection_is_closed(connection_.get())) return std::vector<BusReply>(calls.size());
  if (registryRestarted_) registerEventsLocked();
  return callAllLocked(calls);
}

std::vector<BusReply> AtspiBus::callAllLocked(std::vector<BusCall>& calls) {
  std::vector<BusReply> replies(calls.size());
  ThreadDefault scope(context_.get());
  std::vector<Pending> pending(calls.size());
  for (size_t start = 0; start < calls.size(); start += maxInFlight) {
    size_t end = std::min(calls.size(), start + maxInFlight);
    size_t remaining = end - start;
    for (size_t i = start; i < end; ++i) {
      BusCall& call = calls[i];
      pending[i] = Pending{&replies[i], &remaining};
      g_dbus_connection_call(connection_.get(), call.bus.c_str(), call.path.c_str(), call.interface.c_str(),
                             call.method.c_str(), call.parameters.get(),
                             call.replyType.empty() ? nullptr : G_VARIANT_TYPE(call.replyType.c_str()),
                             call.startService ? G_DBUS_CALL_FLAGS_NONE : G_DBUS_CALL_FLAGS_NO_AUTO_START,
                             call.timeoutMs, nullptr, callDone, &pending[i]);
    }
    // GDBus answers every call, at the latest with its time-out error.
    while (remaining > 0) g_main_context_iteration(context_.get(), TRUE);
  }
  return replies;
}

BusReply AtspiBus::call(BusCall call) {
  std::vector<BusCall> calls;
  calls.push_back(std::move(call));
  return std::move(callAll(calls).front());
}

bool AtspiBus::enableAccessibility() {
  GObjectPtr<GDBusConnection> session = connectToSessionBus();
  if (!session) return false;
  GErrorOut error;
  const GVariantPtr reply(g_dbus_connection_call_sync(
      session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
      g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), nullptr,
      G_DBUS_CALL_FLAGS_NONE, setupTimeoutMs, nullptr, error.out()));
  if (!reply) {
    std::fprintf(stderr, "quorl-computer: cannot turn accessibility on: %s\n", error->message);
    return false;
  }
  return true;
}

BusCall propertyCall(const AtspiRef& ref, std::string_view interface, std::string_view property, int timeoutMs) {
  return BusCall{ref.bus,
                 ref.path,
                 "org.freedesktop.DBus.Properties",
                 "Get",
                 sinkVariant(g_variant_new("(ss)", std::string(interface).c_str(), std::string(property).c_str())),
                 "(v)",
                 timeoutMs};
}

GVariantPtr propertyValue(const BusReply& reply) {
  if (!reply.value) return nullptr;
  GVariant* inner = nullptr;
  g_variant_get(reply.value.get(), "(v)", &inner);
  return GVariantPtr(inner);
}

}  // namespace quorl
