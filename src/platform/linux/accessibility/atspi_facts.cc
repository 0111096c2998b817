#include "platform/linux/accessibility/atspi_facts.h"

#include <algorithm>
#include <cmath>

#include "platform/ax_names.h"
#include "platform/linux/accessibility/atspi_shown.h"
#include "platform/linux/accessibility/atspi_table.h"
#include "platform/linux/accessibility/atspi_text.h"
#include "platform/linux/accessibility/atspi_visibility.h"

namespace quorl {
namespace {

constexpr const char* accessibleInterface = ATSPI_DBUS_INTERFACE_ACCESSIBLE;

// Lists with more children than this are read around their visible part, this many at a time.
constexpr size_t longListBatch = 64;

// An element that manages its descendants has them listed only up to this many: a GTK 3 tree view
// of a few thousand cells is listed, then read around its visible rows (see visibleChildren).
constexpr size_t maxListedChildren = 20000;

// A suspect application's probe waits this fraction of its time-out.
constexpr int probeFraction = 10;

// How far up windowOf looks for a top-level window at most (a guard against an application that
// answers its ancestors in a cycle).
constexpr int maxAncestors = 64;

BusCall pingCall(const std::string& bus, int timeoutMs) {
  return BusCall{bus, "/", "org.freedesktop.DBus.Peer", "Ping", nullptr, "()", timeoutMs};
}


std::optional<std::string> stringProperty(const BusReply& reply) {
  GVariantPtr value = propertyValue(reply);
  if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) return std::nullopt;
  return std::string(g_variant_get_string(value.get(), nullptr));
}

// Whether the AX role shows a password field, whose text is never asked for.
bool isSecret(const NodeFacts& node, const AXRole& role) {
  return node.role == atspi_role::passwordText || role.subrole == ax_role::secureTextField;
}

}  // namespace

size_t AtspiRefHash::operator()(const AtspiRef& ref) const noexcept {
  const std::hash<std::string> hash;
  return hash(ref.path) * 31 + hash(ref.bus);
}

bool isNullRef(const AtspiRef& ref) { return ref.bus.empty() || ref.path.empty() || ref.path == atspiNullPath; }

AtspiFacts::AtspiFacts(AtspiBus& bus, std::function<int(const std::string&)> timeoutMs,
                       std::function<std::optional<Point>(const AtspiRef&)> windowShiftOf)
    : bus_(bus), timeoutMs_(std::move(timeoutMs)), windowShiftOf_(std::move(windowShiftOf)) {}

void AtspiFacts::clear() {
  last_ = nullptr;
  nodes_.clear();
  silent_.clear();
  windowShifts_.clear();
}

void AtspiFacts::forgetApplications() {
  clear();
  suspects_.clear();
  gtk4_.clear();
  subtreeShifts_.clear();
  windowOf_.clear();
}

std::optional<AtspiRef> AtspiFacts::windowOf(const AtspiRef& ref) {
  std::vector<AtspiRef> below;
  std::optional<AtspiRef> window;
  AtspiRef at = ref;
  for (int depth = 0; depth < maxAncestors && !window; ++depth) {
    if (auto known = windowOf_.find(at); known != windowOf_.end()) {
      window = known->second;
      break;
    }
    if (at.path == atspiRootPath) return std::nullopt;
    NodeFacts& entry = node(at);
    readBasics({&entry});
    if (!entry.basic || isNullRef(entry.parent)) return std::nullopt;
    below.push_back(at);
    if (entry.parent.path == atspiRootPath) window = at;
    at = entry.parent;
  }
  if (!window) return std::nullopt;
  for (const AtspiRef& each : below) windowOf_.try_emplace(each, *window);
  return window;
}

std::optional<Point> AtspiFacts::windowShift(const AtspiRef& ref) {
  if (!gtk4(ref.bus)) return Point{};
  const std::optional<AtspiRef> window = windowOf(ref);
  if (!window) return std::nullopt;
  auto known = windowShifts_.find(*window);
  if (known == windowShifts_.end()) known = windowShifts_.emplace(*window, windowShiftOf_(*window)).first;
  return known->second;
}

std::optional<Point> AtspiFacts::shift(const AtspiRef& ref) {
  const std::optional<Point> by = windowShift(ref);
  if (!by) return std::nullopt;
  if (auto found = subtreeShifts_.find(ref); found != subtreeShifts_.end()) {
    return Point{by->x + found->second.x, by->y + found->second.y};
  }
  return by;
}

void AtspiFacts::inheritShift(const AtspiRef& child, const AtspiRef& parent) {
  auto found = subtreeShifts_.find(parent);
  if (found != subtreeShifts_.end()) subtreeShifts_.try_emplace(child, found->second);
  if (auto window = windowOf_.find(parent); window != windowOf_.end()) windowOf_.try_emplace(child, window->second);
}

uint64_t AtspiFacts::statesOf(const std::string& bus, uint64_t states) {
  if (states == atspi_state::defunct) return atspi_state::showing | atspi_state::visible;
  if ((states & atspi_state::showing) || !(states & atspi_state::visible)) return states;
  return gtk4(bus) ? states | atspi_state::showing : states;
}

bool AtspiFacts::gtk4(const std::string& bus) {
  auto known = gtk4_.find(bus);
  if (known == gtk4_.end()) {
    const AtspiRef root{bus, std::string(atspiRootPath)};
    std::vector<BusCall> calls;
    calls.push_back(propertyCall(root, ATSPI_DBUS_INTERFACE_APPLICATION, "ToolkitName", timeoutMs_(bus)));
    calls.push_back(propertyCall(root, ATSPI_DBUS_INTERFACE_APPLICATION, "Version", timeoutMs_(bus)));
    std::vector<BusReply> replies = callAll(calls);
    std::optional<std::string> name = stringProperty(replies[0]);
    std::optional<std::string> version = stringProperty(replies[1]);
    // An application that does not say is asked once, not once per element.
    known = gtk4_.emplace(bus, name && version && *name == "GTK" && version->starts_with("4.")).first;
  }
  return known->second;
}

NodeFacts& AtspiFacts::node(const AtspiRef& ref) {
  // An outline asks a dozen attributes of one element in a row.
  if (last_ && last_->ref == ref) return *last_;
  if (auto found = nodes_.find(ref); found != nodes_.end()) {
    last_ = &found->second;
  } else {
    last_ = &nodes_[ref];
    last_->ref = ref;
  }
  return *last_;
}

NodeFacts* AtspiFacts::find(const AtspiRef& ref) {
  auto entry = nodes_.find(ref);
  return entry == nodes_.end() ? nullptr : &entry->second;
}

std::vector<NodeFacts*> AtspiFacts::entries() {
  std::vector<NodeFacts*> list;
  for (auto& [key, node] : nodes_) list.push_back(&node);
  return list;
}

BusCall AtspiFacts::call(const AtspiRef& ref, std::string interface, std::string method, std::string replyType,
                         GVariant* parameters) {
  return BusCall{ref.bus, ref.path, std::move(interface), std::move(method), sinkVariant(parameters),
                 std::move(replyType), timeoutMs_(ref.bus)};
}

void AtspiFacts::probeSuspects(const std::vector<BusCall>& calls) {
  std::vector<BusCall> pings;
  for (const BusCall& call : calls) {
    if (!suspects_.contains(call.bus) || silent(call.bus)) continue;
    if (std::any_of(pings.begin(), pings.end(), [&](const BusCall& ping) { return ping.bus == call.bus; })) continue;
    pings.push_back(pingCall(call.bus, std::max(1, call.timeoutMs / probeFraction)));
  }
  std::vector<BusReply> replies = bus_.callAll(pings);
  for (size_t i = 0; i < pings.size(); ++i) {
    if (replies[i].value) suspects_.erase(pings[i].bus);
    else silent_.insert(pings[i].bus);
  }
}

std::vector<BusReply> AtspiFacts::callAll(std::vector<BusCall>& calls) {
  // A read answered from facts already read asks for nothing many times over.
  if (calls.empty()) return {};
  probeSuspects(calls);
  // Calls to an application that has already timed out answer absent at once, so that a hung
  // application costs one time-out, not one per call.
  std::vector<BusCall> live;
  std::vector<size_t> where;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (silent(calls[i].bus)) continue;
    where.push_back(i);
    live.push_back(std::move(calls[i]));
  }
  std::vector<BusReply> replies(calls.size());
  std::vector<BusReply> answered = bus_.callAll(live);
  for (size_t i = 0; i < live.size(); ++i) {
    if (answered[i].timedOut) {
      silent_.insert(live[i].bus);
      suspects_.insert(live[i].bus);
    }
    replies[where[i]] = std::move(answered[i]);
  }
  return replies;
}

bool AtspiFacts::answers(const std::string& bus) {
  std::vector<BusCall> ping;
  ping.push_back(pingCall(bus, timeoutMs_(bus)));
  return callAll(ping).front().value != nullptr;
}

void AtspiFacts::readBasics(const std::vector<NodeFacts*>& nodes) {
  constexpr size_t perNode = 6;
  std::vector<NodeFacts*> todo;
  std::vector<BusCall> calls;
  for (NodeFacts* node : nodes) {
    if (node->basic) continue;
    todo.push_back(node);
    calls.push_back(call(node->ref, accessibleInterface, "GetRole", "(u)"));
    calls.push_back(call(node->ref, accessibleInterface, "GetState", "(au)"));
    calls.push_back(call(node->ref, accessibleInterface, "GetInterfaces", "(as)"));
    calls.push_back(propertyCall(node->ref, accessibleInterface, "Name", timeoutMs_(node->ref.bus)));
    calls.push_back(propertyCall(node->ref, accessibleInterface, "Description", timeoutMs_(node->ref.bus)));
    calls.push_back(propertyCall(node->ref, accessibleInterface, "Parent", timeoutMs_(node->ref.bus)));
  }
  std::vector<BusReply> replies = callAll(calls);
  for (size_t i = 0; i < todo.size(); ++i) {
    const BusReply* reply = &replies[i * perNode];
    // Without a role and states the element reads as gone; the rest may be missing.
    if (!reply[0].value || !reply[1].value) continue;
    NodeFacts& node = *todo[i];
    g_variant_get(reply[0].value.get(), "(u)", &node.role);
    node.states = statesOf(node.ref.bus, statesFrom(childValue(reply[1].value.get(), 0).get()));
    node.statesRead = true;
    if (reply[2].value) node.interfaces = interfacesFrom(childValue(reply[2].value.get(), 0).get());
    node.name = stringProperty(reply[3]).value_or("");
    node.description = stringProperty(reply[4]).value_or("");
    if (GVariantPtr parent = propertyValue(reply[5]); parent && g_variant_is_of_type(parent.get(), G_VARIANT_TYPE("(so)"))) {
      node.parent = refFrom(parent.get());
    }
    node.basic = true;
  }
}

void AtspiFacts::readChildren(const std::vector<NodeFacts*>& nodes) {
  std::vector<NodeFacts*> unread;
  for (NodeFacts* node : nodes) {
    if (!node->children && !node->tooManyChildren) unread.push_back(node);
  }
  // at-spi2-atk answers GetChildren by making an object of every child, and LibreOffice Calc's
  // sheet counts 2^31 - 1 cells: one such call left soffice.bin making cells for minutes (40 % CPU,
  // memory from 200 MB to 3.5 GB, still after we had gone) until it stopped answering the bus.
  // So an element that manages its descendants is first asked how many it has.
  readStates(unread);
  std::vector<NodeFacts*> managers;
  std::vector<BusCall> counts;
  for (NodeFacts* node : unread) {
    if (!(node->states & atspi_state::managesDescendants)) continue;
    managers.push_back(node);
    counts.push_back(propertyCall(node->ref, accessibleInterface, "ChildCount", timeoutMs_(node->ref.bus)));
  }
  std::vector<BusReply> countReplies = callAll(counts);
  for (size_t i = 0; i < managers.size(); ++i) {
    GVariantPtr count = propertyValue(countReplies[i]);
    managers[i]->tooManyChildren = !count || !g_variant_is_of_type(count.get(), G_VARIANT_TYPE_INT32) ||
                                   g_variant_get_int32(count.get()) > static_cast<gint32>(maxListedChildren);
  }
  std::vector<NodeFacts*> todo;
  std::vector<BusCall> calls;
  for (NodeFacts* node : unread) {
    if (node->tooManyChildren) continue;
    todo.push_back(node);
    calls.push_back(call(node->ref, accessibleInterface, "GetChildren", "(a(so))"));
  }
  std::vector<BusReply> replies = callAll(calls);
  for (size_t i = 0; i < todo.size(); ++i) {
    if (replies[i].value) todo[i]->children = refsFrom(childValue(replies[i].value.get(), 0).get());
  }
}

void AtspiFacts::readStates(const std::vector<NodeFacts*>& nodes) {
  std::vector<NodeFacts*> todo;
  std::vector<BusCall> calls;
  for (NodeFacts* node : nodes) {
    if (node->statesRead) continue;
    todo.push_back(node);
    calls.push_back(call(node->ref, accessibleInterface, "GetState", "(au)"));
  }
  std::vector<BusReply> replies = callAll(calls);
  for (size_t i = 0; i < todo.size(); ++i) {
    if (!replies[i].value) continue;
    todo[i]->states = statesOf(todo[i]->ref.bus, statesFrom(childValue(replies[i].value.get(), 0).get()));
    todo[i]->statesRead = true;
  }
}

std::vector<std::optional<Rect>> AtspiFacts::askExtents(const std::vector<AtspiRef>& refs) {
  std::vector<BusCall> calls;
  for (const AtspiRef& ref : refs) {
    calls.push_back(call(ref, ATSPI_DBUS_INTERFACE_COMPONENT, "GetExtents", "((iiii))",
                         g_variant_new("(u)", atspiScreenCoordinates)));
  }
  std::vector<BusReply> replies = callAll(calls);
  std::vector<std::optional<Rect>> extents(refs.size());
  for (size_t i = 0; i < refs.size(); ++i) {
    if (!replies[i].value) continue;
    gint32 x = 0, y = 0, width = 0, height = 0;
    g_variant_get(replies[i].value.get(), "((iiii))", &x, &y, &width, &height);
    extents[i] = Rect{static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
                      static_cast<double>(height)};
  }
  return extents;
}

void AtspiFacts::readExtents(const std::vector<NodeFacts*>& nodes) {
  std::vector<NodeFacts*> todo;
  std::vector<AtspiRef> refs;
  for (NodeFacts* node : nodes) {
    if (node->extentsRead) continue;
    node->extentsRead = true;
    // An element whose interfaces are unread is asked anyway: one without extents says so.
    if (node->basic && !(node->interfaces & atspi_interface::component)) continue;
    todo.push_back(node);
    refs.push_back(node->ref);
  }
  std::vector<std::optional<Rect>> extents = askExtents(refs);
  for (size_t i = 0; i < todo.size(); ++i) {
    if (!extents[i]) continue;
    const std::optional<Point> by = shift(todo[i]->ref);
    if (!by) continue;
    todo[i]->extents = Rect{extents[i]->x + by->x, extents[i]->y + by->y, extents[i]->width, extents[i]->height};
  }
}

void AtspiFacts::placeChildren(const NodeFacts& container) {
  if (!container.children) return;
  // The children lie in the container's window.
  const std::optional<Point> window = windowShift(container.ref);
  if (!window) return;
  Point by;
  if (auto found = subtreeShifts_.find(container.ref); found != subtreeShifts_.end()) by = found->second;
  // Containers that scroll move their child on purpose.
  const bool scrolls = container.role == atspi_role::viewport || container.role == atspi_role::scrollPane;
  for (const AtspiRef& ref : *container.children) {
    NodeFacts* child = find(ref);
    if (!child || !child->extentsRead) continue;
    Point before = *window;
    if (auto found = subtreeShifts_.find(ref); found != subtreeShifts_.end()) {
      before = Point{before.x + found->second.x, before.y + found->second.y};
    }
    subtreeShifts_.erase(ref);
    if (!child->extents) {
      if (by.x != 0 || by.y != 0) subtreeShifts_[ref] = by;
      continue;
    }
    Rect& place = *child->extents;
    const Point answered{place.x - before.x, place.y - before.y};
    Point placed = by;
    if (container.extents && container.children->size() == 1 && !scrolls && (child->states & atspi_state::showing) &&
        place.width == container.extents->width && place.height == container.extents->height) {
      placed = Point{container.extents->x - answered.x - window->x, container.extents->y - answered.y - window->y};
    }
    if (placed.x != 0 || placed.y != 0) subtreeShifts_[ref] = placed;
    place.x = answered.x + window->x + placed.x;
    place.y = answered.y + window->y + placed.y;
  }
}

std::optional<Rect> AtspiFacts::visibleArea(NodeFacts& list) {
  // The list's extents, cut by its parent's (a list box scrolls inside a viewport, a tree view
  // scrolls itself).
  NodeFacts* parent = isNullRef(list.parent) || list.parent.path == atspiRootPath ? nullptr : &node(list.parent);
  if (parent) readBasics({parent});
  std::vector<NodeFacts*> measured{&list};
  if (parent) measured.push_back(parent);
  readExtents(measured);
  std::optional<Rect> area = list.extents;
  if (!area || !parent || !parent->extents) return area;
  const Rect& outer = *parent->extents;
  double x = std::max(area->x, outer.x);
  double y = std::max(area->y, outer.y);
  return Rect{x, y, std::min(area->maxX(), outer.maxX()) - x, std::min(area->maxY(), outer.maxY()) - y};
}

std::optional<AtspiRef> AtspiFacts::childAt(const AtspiRef& ref, Point point) {
  const std::optional<Point> by = shift(ref);
  if (!by) return std::nullopt;
  std::vector<BusCall> calls;
  calls.push_back(call(ref, ATSPI_DBUS_INTERFACE_COMPONENT, "GetAccessibleAtPoint", "((so))",
                       g_variant_new("(iiu)", static_cast<gint32>(std::floor(point.x - by->x)),
                                     static_cast<gint32>(std::floor(point.y - by->y)), atspiScreenCoordinates)));
  std::vector<BusReply> replies = callAll(calls);
  if (!replies.front().value) return std::nullopt;
  return refFrom(childValue(replies.front().value.get(), 0).get());
}

std::optional<size_t> AtspiFacts::childIndexAt(NodeFacts& list, Point point) {
  const std::optional<AtspiRef> hit = childAt(list.ref, point);
  if (!hit) return std::nullopt;
  const std::vector<AtspiRef>& children = *list.children;
  auto found = std::find(children.begin(), children.end(), *hit);
  if (found == children.end()) return std::nullopt;
  return static_cast<size_t>(found - children.begin());
}

std::optional<std::vector<AtspiRef>> AtspiFacts::visibleChildren(NodeFacts& list) {
  if (list.visibleChildren) return list.visibleChildren;
  readChildren({&list});
  std::optional<Rect> area = visibleArea(list);
  if (std::optional<Rect> outer = childAreaOf(*this, list)) area = area ? intersection(*area, *outer) : outer;
  if (list.tooManyChildren && (list.interfaces & atspi_interface::table) && area) {
    list.visibleChildren = visibleCells(*this, list, *area);
    return list.visibleChildren;
  }
  if (!list.children) return std::nullopt;
  const std::vector<AtspiRef>& children = *list.children;
  auto isVisible = [&](const NodeFacts& child) {
    return child.statesRead && isOnScreen(child.role, child.states, child.extents, area);
  };
  // Reads the states and extents of the children in [begin, end) and answers which are visible.
  auto visibleIn = [&](size_t begin, size_t end) {
    std::vector<NodeFacts*> batch;
    for (size_t i = begin; i < end; ++i) {
      if (!isNullRef(children[i])) batch.push_back(&node(children[i]));
    }
    readStates(batch);
    // Only what the states leave on screen is measured: a browser answers every extents call
    // with a round trip to the page's process.
    std::erase_if(batch, [](const NodeFacts* child) { return !mayBeOnScreen(child->states); });
    readExtents(batch);
    std::vector<size_t> visible;
    for (size_t i = begin; i < end; ++i) {
      const NodeFacts* child = isNullRef(children[i]) ? nullptr : find(children[i]);
      if (child && isVisible(*child)) visible.push_back(i);
    }
    return visible;
  };

  std::vector<size_t> visible;
  // A long list is read around the child at the top left of its visible area, a batch at a time
  // in each direction until a batch shows nothing: the rows on screen are consecutive children.
  // Asking all 5000 cells of a GTK 3 tree view took 1.4 to 1.8 s.
  std::optional<size_t> first;
  if (children.size() > longListBatch && area && !area->isEmpty()) {
    first = childIndexAt(list, Point{area->x + 1, area->y + 1});
  }
  if (!first) {
    visible = visibleIn(0, children.size());
  } else {
    for (size_t end = *first; end > 0;) {
      size_t begin = end > longListBatch ? end - longListBatch : 0;
      std::vector<size_t> found = visibleIn(begin, end);
      visible.insert(visible.begin(), found.begin(), found.end());
      if (found.empty()) break;
      end = begin;
    }
    for (size_t begin = *first; begin < children.size();) {
      size_t end = std::min(children.size(), begin + longListBatch);
      std::vector<size_t> found = visibleIn(begin, end);
      visible.insert(visible.end(), found.begin(), found.end());
      if (found.empty()) break;
      begin = end;
    }
  }
  std::vector<AtspiRef> refs;
  for (size_t index : visible) refs.push_back(children[index]);
  list.visibleChildren = refs;
  return refs;
}

void AtspiFacts::readRoleFacts(const std::vector<NodeFacts*>& nodes) {
  // Parent roles: from the parent's entry when it has been read, else asked.
  std::vector<NodeFacts*> asking;
  std::vector<BusCall> calls;
  // Elements whose role depends on their children.
  std::vector<NodeFacts*> parents;
  for (NodeFacts* node : nodes) {
    if (!node->basic) continue;
    if (node->role == atspi_role::comboBox && !node->editableEntry) parents.push_back(node);
    if (node->role == atspi_role::label && !node->namesItsControl && !node->name.empty()) parents.push_back(node);
    if (node->parentRole || !needsParentRole(node->role) || isNullRef(node->parent)) continue;
    if (NodeFacts* parent = find(node->parent); parent && parent->basic) {
      node->parentRole = parent->role;
      continue;
    }
    asking.push_back(node);
    calls.push_back(call(node->parent, accessibleInterface, "GetRole", "(u)"));
  }
  std::vector<NodeFacts*> sections;
  for (NodeFacts* node : nodes) {
    if (node->basic && textDecidesRole(node->role)) sections.push_back(node);
  }
  readTexts(*this, sections);
  std::vector<BusReply> replies = callAll(calls);
  for (size_t i = 0; i < asking.size(); ++i) {
    if (!replies[i].value) continue;
    uint32_t role = 0;
    g_variant_get(replies[i].value.get(), "(u)", &role);
    asking[i]->parentRole = role;
  }
  if (parents.empty()) return;
  readChildren(parents);
  std::vector<NodeFacts*> children;
  for (NodeFacts* parent : parents) {
    for (const AtspiRef& child : parent->children.value_or(std::vector<AtspiRef>{})) children.push_back(&node(child));
  }
  readBasics(children);
  for (NodeFacts* parent : parents) {
    // GTK 3 keeps the entry of an editable combo box as its child: the combo box is editable when
    // it has an editable text child. Firefox puts a form control inside the label that names it.
    bool editableEntry = false;
    bool namesItsControl = false;
    for (const AtspiRef& ref : parent->children.value_or(std::vector<AtspiRef>{})) {
      const NodeFacts* child = find(ref);
      if (!child || !child->basic) continue;
      editableEntry = editableEntry || ((child->role == atspi_role::text || child->role == atspi_role::entry) &&
                                        (child->states & atspi_state::editable));
      namesItsControl = namesItsControl || (!isTextPiece(child->role) && child->name == parent->name);
    }
    if (parent->role == atspi_role::comboBox) parent->editableEntry = editableEntry;
    if (parent->role == atspi_role::label) parent->namesItsControl = namesItsControl;
  }
}

AXRole AtspiFacts::axRoleOf(const NodeFacts& node) const {
  return axRole(RoleFacts{.role = node.role,
                          .states = node.states,
                          .topLevel = node.parent.path == atspiRootPath,
                          .parentRole = node.parentRole,
                          .editableEntry = node.editableEntry.value_or(false),
                          .namesItsControl = node.namesItsControl.value_or(false),
                          .ownText = node.text && hasOwnText(*node.text)});
}

void AtspiFacts::readExtras(const std::vector<NodeFacts*>& nodes) {
  enum class Kind { text, value, placeholder };
  struct Ask {
    NodeFacts* node;
    Kind kind;
  };
  std::vector<Ask> asks;
  std::vector<BusCall> calls;
  for (NodeFacts* node : nodes) {
    if (!node->basic || node->extras) continue;
    AXRole role = axRoleOf(*node);
    if (isTextValueRole(role.role) && !isSecret(*node, role)) {
      // A GTK 3 combo box has no text of its own: its value is its entry's text.
      std::optional<AtspiRef> holder;
      if (node->interfaces & atspi_interface::text) holder = node->ref;
      for (const AtspiRef& child : node->children.value_or(std::vector<AtspiRef>{})) {
        const NodeFacts* entry = find(child);
        if (!holder && role.role == ax_role::comboBox && entry && entry->basic && entry->role != atspi_role::passwordText &&
            (entry->interfaces & atspi_interface::text)) {
          holder = child;
        }
      }
      if (holder && !node->text) {
        asks.push_back({node, Kind::text});
        calls.push_back(call(*holder, ATSPI_DBUS_INTERFACE_TEXT, "GetText", "(s)", g_variant_new("(ii)", 0, -1)));
      }
    }
    if (isNumericValueRole(role.role) && (node->interfaces & atspi_interface::value)) {
      asks.push_back({node, Kind::value});
      calls.push_back(propertyCall(node->ref, ATSPI_DBUS_INTERFACE_VALUE, "CurrentValue", timeoutMs_(node->ref.bus)));
    }
    if (isPlaceholderRole(role.role)) {
      asks.push_back({node, Kind::placeholder});
      calls.push_back(call(node->ref, accessibleInterface, "GetAttributes", "(a{ss})"));
    }
    node->extras = true;
  }
  std::vector<BusReply> replies = callAll(calls);
  for (size_t i = 0; i < asks.size(); ++i) {
    const BusReply& reply = replies[i];
    NodeFacts& node = *asks[i].node;
    switch (asks[i].kind) {
      case Kind::text:
        if (reply.value) {
          const gchar* text = nullptr;
          g_variant_get(reply.value.get(), "(&s)", &text);
          node.text = text;
        }
        break;
      case Kind::value:
        if (GVariantPtr value = propertyValue(reply); value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_DOUBLE)) {
          node.value = g_variant_get_double(value.get());
        }
        break;
      case Kind::placeholder:
        if (reply.value) {
          const GVariantPtr attributes = childValue(reply.value.get(), 0);
          const gchar* text = nullptr;
          if (g_variant_lookup(attributes.get(), "placeholder-text", "&s", &text)) node.placeholder = text;
        }
        break;
    }
  }
}

}  // namespace quorl
