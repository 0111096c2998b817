#include "platform/linux/accessibility/atspi_accessibility.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/ax_names.h"
#include "platform/linux/accessibility/atspi_shown.h"
#include "platform/linux/accessibility/atspi_table.h"
#include "platform/linux/accessibility/atspi_text.h"
#include "platform/linux/accessibility/atspi_tree.h"

namespace quorl {
namespace {

constexpr const char* registryBus = ATSPI_DBUS_NAME_REGISTRY;
constexpr const char* componentInterface = ATSPI_DBUS_INTERFACE_COMPONENT;
// The least scrolling that shows the element.
constexpr guint32 scrollAnywhere = ATSPI_SCROLL_ANYWHERE;
// How many elements a tree read fetches at most before leaving the rest to plain reads.
constexpr size_t treeReadLimit = 20000;
// How deep a hit test descends at most (a guard against an application that answers in cycles).
constexpr int maxHitDepth = 64;

class AtspiHandle final : public ElementHandle {
 public:
  AtspiHandle(AtspiRef ref, uint64_t generation, std::optional<CellPlace> place)
      : ref(std::move(ref)), generation(generation), place(std::move(place)) {}
  bool sameElement(const ElementHandle& other) const override {
    const auto* handle = dynamic_cast<const AtspiHandle*>(&other);
    if (!handle || handle->generation != generation) return false;
    if (place && handle->place) return *place == *handle->place;
    return handle->ref == ref;
  }
  // An empty bus name for the system-wide element; the root path for an application.
  const AtspiRef ref;
  // The connection to the bus the element was made on.
  const uint64_t generation;
  // For a cell of a table that manages its cells: the cell is whichever object stands there now.
  const std::optional<CellPlace> place;
};

// A window of an application that exposes no accessibility tree (xterm): what a hit test finds
// there. It tells only its process, so that the guard can still decide by the window's owner.
class TreelessWindowHandle final : public ElementHandle {
 public:
  explicit TreelessWindowHandle(int32_t pid) : pid(pid) {}
  bool sameElement(const ElementHandle& other) const override {
    const auto* handle = dynamic_cast<const TreelessWindowHandle*>(&other);
    return handle && handle->pid == pid;
  }
  const int32_t pid;
};

bool isApplication(const AtspiRef& ref) { return ref.path == atspiRootPath; }

// Top-level elements that open over another window rather than beside it (GTK 3 gives its menus
// and popovers the role "window", Qt its menus "popup menu").
bool isPopUp(uint32_t role) {
  return role == atspi_role::window || role == atspi_role::popupMenu || role == atspi_role::menu;
}

// A process as the kernel tells it apart from a later one with the same id: its id and the time
// it started (the 22nd field of /proc/PID/stat, after the command name in parentheses).
std::optional<std::string> processIdentity(int32_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string field;
  // Fields 3 to 22.
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 22) return std::to_string(pid) + ":" + field;
  }
  return std::nullopt;
}

std::optional<AXValue> text(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace

AtspiAccessibility::AtspiAccessibility(std::function<std::optional<int32_t>(Point)> windowOwnerAt,
                                       std::function<bool(int32_t pid)> bringToFront,
                                       std::function<std::optional<int32_t>()> frontProcess,
                                       std::function<std::vector<WindowRecord>()> screenWindows)
    : windowOwnerAt_(std::move(windowOwnerAt)),
      bringToFront_(std::move(bringToFront)),
      frontProcess_(std::move(frontProcess)),
      screenWindows_(std::move(screenWindows)),
      bus_([this](const BusSignal& signal) { focusEvents_.take(signal); },
           [this](const BusSignal& signal) { treeCache_.take(signal); }),
      facts_(
          bus_, [this](const std::string& bus) { return timeoutMs(bus); },
          [this](const AtspiRef& window) { return windowShift(window); }),
      treeCache_(bus_, facts_, screenWindows_) {}

int AtspiAccessibility::timeoutMs(const std::string& bus) const {
  auto found = timeouts_.find(bus);
  double seconds = found == timeouts_.end() ? defaultTimeout_ : found->second;
  return static_cast<int>(std::ceil(seconds * 1000));
}

void AtspiAccessibility::freshFacts() {
  // A tree read answers from the facts of one connection throughout; the next request notices a
  // new one.
  if (inTreeRead_) return;
  followBus();
  facts_.clear();
}

void AtspiAccessibility::followBus() {
  uint64_t generation = bus_.generation();
  if (generation == generation_) return;
  generation_ = generation;
  focusEvents_.clear();
  facts_.forgetApplications();
  treeCache_.clear();
  timeouts_.clear();
}

Element AtspiAccessibility::elementOf(AtspiRef ref) {
  const NodeFacts* node = facts_.find(ref);
  std::optional<CellPlace> place = node ? node->place : std::nullopt;
  return Element(std::make_shared<AtspiHandle>(std::move(ref), generation_, std::move(place)));
}

std::vector<Element> AtspiAccessibility::elementsOf(const std::vector<AtspiRef>& refs) {
  std::vector<Element> elements;
  for (const AtspiRef& ref : refs) {
    if (!isNullRef(ref)) elements.push_back(elementOf(ref));
  }
  return elements;
}

std::optional<AtspiRef> AtspiAccessibility::refOf(const Element& element) {
  const auto* handle = dynamic_cast<const AtspiHandle*>(element.handle());
  if (!handle) return std::nullopt;
  // The system-wide element belongs to no connection.
  if (!handle->ref.bus.empty() && handle->generation != generation_) return std::nullopt;
  // Within a tree read the cell read a moment ago is still there; later it is asked for anew.
  if (handle->place && !inTreeRead_) {
    if (std::optional<AtspiRef> cell = cellAt(facts_, *handle->place)) return cell;
  }
  return handle->ref;
}

bool AtspiAccessibility::callAnswersTrue(BusCall call) {
  std::vector<BusCall> calls;
  calls.push_back(std::move(call));
  std::vector<BusReply> replies = facts_.callAll(calls);
  gboolean done = FALSE;
  if (replies.front().value) g_variant_get(replies.front().value.get(), "(b)", &done);
  return done;
}

// --- Applications ---

std::optional<std::vector<AtspiRef>> AtspiAccessibility::applicationRoots() {
  BusCall call{registryBus, std::string(atspiRootPath), ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren", nullptr,
               "(a(so))", timeoutMs(registryBus)};
  BusReply reply = bus_.call(std::move(call));
  if (!reply.value) return std::nullopt;
  std::vector<AtspiRef> roots = refsFrom(childValue(reply.value.get(), 0).get());
  std::erase_if(roots, [](const AtspiRef& root) { return root.bus.empty(); });
  return roots;
}

std::unordered_map<std::string, int32_t> AtspiAccessibility::pidsOf(const std::vector<AtspiRef>& roots) {
  // The bus daemon answers these, so a hung application costs nothing here. They are asked every
  // time: a name is only unique on one bus, and a restarted bus gives it to another process.
  std::vector<BusCall> calls;
  for (const AtspiRef& root : roots) {
    calls.push_back(BusCall{"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "GetConnectionUnixProcessID", sinkVariant(g_variant_new("(s)", root.bus.c_str())), "(u)",
                            timeoutMs("org.freedesktop.DBus")});
  }
  std::vector<BusReply> replies = bus_.callAll(calls);
  std::unordered_map<std::string, int32_t> answer;
  for (size_t i = 0; i < roots.size(); ++i) {
    if (!replies[i].value) continue;
    guint32 pid = 0;
    g_variant_get(replies[i].value.get(), "(u)", &pid);
    answer[roots[i].bus] = static_cast<int32_t>(pid);
    if (std::optional<std::string> process = processIdentity(static_cast<int32_t>(pid))) {
      processesWithTree_.insert(*process);
    }
  }
  return answer;
}

std::optional<AtspiRef> AtspiAccessibility::applicationOf(int32_t pid) {
  std::vector<AtspiRef> roots = applicationRoots().value_or(std::vector<AtspiRef>{});
  std::unordered_map<std::string, int32_t> pids = pidsOf(roots);
  for (const AtspiRef& root : roots) {
    if (auto found = pids.find(root.bus); found != pids.end() && found->second == pid) return root;
  }
  return std::nullopt;
}

std::vector<std::pair<int32_t, std::string>> AtspiAccessibility::applications() {
  std::lock_guard lock(mutex_);
  freshFacts();
  std::vector<AtspiRef> roots = applicationRoots().value_or(std::vector<AtspiRef>{});
  std::unordered_map<std::string, int32_t> pids = pidsOf(roots);
  std::vector<BusCall> calls;
  for (const AtspiRef& root : roots) {
    calls.push_back(propertyCall(root, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "Name", timeoutMs(root.bus)));
  }
  std::vector<BusReply> replies = facts_.callAll(calls);
  std::vector<std::pair<int32_t, std::string>> answer;
  for (size_t i = 0; i < roots.size(); ++i) {
    auto pid = pids.find(roots[i].bus);
    if (pid == pids.end()) continue;
    GVariantPtr name = propertyValue(replies[i]);
    bool named = name && g_variant_is_of_type(name.get(), G_VARIANT_TYPE_STRING);
    answer.emplace_back(pid->second, named ? g_variant_get_string(name.get(), nullptr) : "");
  }
  return answer;
}

std::vector<NodeFacts*> AtspiAccessibility::windows(const AtspiRef& application) {
  NodeFacts& root = facts_.node(application);
  facts_.readChildren({&root});
  std::vector<NodeFacts*> list;
  for (const AtspiRef& child : root.children.value_or(std::vector<AtspiRef>{})) {
    if (!isNullRef(child)) list.push_back(&facts_.node(child));
  }
  facts_.readBasics(list);
  std::erase_if(list, [](const NodeFacts* window) { return !window->basic; });
  return list;
}

std::optional<AtspiRef> AtspiAccessibility::activeWindow(const AtspiRef& application) {
  for (const NodeFacts* window : windows(application)) {
    if (window->states & atspi_state::active) return window->ref;
  }
  return std::nullopt;
}

std::optional<Point> AtspiAccessibility::windowShift(const AtspiRef& window) {
  // Never matched by size: a GTK 4 window that draws its own title bar answers a smaller size than
  // its frame, and windows of one size are common.
  std::unordered_map<std::string, int32_t> pids = pidsOf({AtspiRef{window.bus, std::string(atspiRootPath)}});
  auto pid = pids.find(window.bus);
  if (pid == pids.end()) return std::nullopt;
  std::vector<WindowRecord> own = screenWindows_();
  std::erase_if(own, [&](const WindowRecord& record) {
    return record.pid != pid->second || !record.onScreen || record.type != WindowType::application;
  });
  NodeFacts& node = facts_.node(window);
  facts_.readBasics({&node});
  if (!node.basic) return std::nullopt;
  auto titled = std::ranges::find_if(own, [&](const WindowRecord& record) { return record.title == node.name; });
  const WindowRecord* match = titled != own.end() ? &*titled : own.size() == 1 ? &own.front() : nullptr;
  if (!match) return std::nullopt;
  const std::optional<Rect> extents = facts_.askExtents({window}).front();
  if (!extents) return std::nullopt;
  // A GTK 4 (4.8) window that draws its own title bar draws a border of even width around what its
  // extents measure, inside its frame (libadwaita windows on X11 without a compositor: extents
  // 350x410 in a 360x420 frame, the buttons' centres 5 px right and down of where the extents put
  // them from the frame's corner).
  const Point border{std::max(0.0, (match->frame.width - extents->width) / 2),
                     std::max(0.0, (match->frame.height - extents->height) / 2)};
  return Point{match->frame.x + border.x - extents->x, match->frame.y + border.y - extents->y};
}

std::optional<std::optional<AtspiRef>> AtspiAccessibility::focusOf(const AtspiRef& application) {
  bus_.takeSignals();
  const std::optional<AtspiRef> announced = focusEvents_.lastFocused(application.bus);
  if (announced) {
    NodeFacts& node = facts_.node(*announced);
    facts_.readStates({&node});
    if (facts_.silent(application.bus)) return std::nullopt;
    if (node.statesRead && (node.states & atspi_state::focused)) return announced;
  }
  // No event named it, or the element it named lost the focus without saying so.
  std::optional<AtspiRef> window = activeWindow(application);
  if (announced && window && inOpenPopUpMenu(facts_, facts_.node(*announced), *window)) return announced;
  std::optional<AtspiRef> found = window ? searchFocus(facts_, *window) : std::nullopt;
  if (facts_.silent(application.bus)) return std::nullopt;
  if (found) {
    focusEvents_.found(*found);
    return found;
  }
  // The element it named has let the focus go and nothing has taken it: the focus is on its way
  // (Firefox's password field loses it for a moment while another client grabs the keyboard), and
  // where it lands cannot be told yet.
  if (announced) return std::nullopt;
  return std::optional<AtspiRef>{};
}

std::optional<std::vector<AtspiRef>> AtspiAccessibility::frontApplications() {
  std::optional<int32_t> front = frontProcess_();
  if (!front) return std::vector<AtspiRef>{};
  std::optional<std::vector<AtspiRef>> roots = applicationRoots();
  if (!roots) return std::nullopt;
  std::unordered_map<std::string, int32_t> pids = pidsOf(*roots);
  std::vector<AtspiRef> found;
  for (const AtspiRef& root : *roots) {
    if (auto pid = pids.find(root.bus); pid != pids.end() && pid->second == *front) found.push_back(root);
  }
  if (!found.empty()) return found;
  // A process that had an application on the bus and has none now lost its bus: its focus cannot
  // be told. One that never had one exposes no tree.
  std::optional<std::string> process = processIdentity(*front);
  if (process && processesWithTree_.contains(*process)) return std::nullopt;
  return found;
}

std::optional<std::optional<AtspiRef>> AtspiAccessibility::frontFocus() {
  std::optional<std::vector<AtspiRef>> applications = frontApplications();
  if (!applications) return std::nullopt;
  if (applications->empty()) return std::optional<AtspiRef>{};
  std::vector<NodeFacts*> candidates;
  for (const AtspiRef& application : *applications) {
    std::optional<std::optional<AtspiRef>> focused = focusOf(application);
    if (!focused) return std::nullopt;
    if (*focused) candidates.push_back(&facts_.node(**focused));
  }
  if (candidates.empty()) return std::nullopt;
  // Firefox keeps two applications on the bus, Gecko's and its GTK window's, and each names a focused
  // element: the window's panel, and the field that really takes the keys. A password field wins,
  // then what can be typed into.
  facts_.readBasics(candidates);
  auto rank = [](const NodeFacts* node) {
    if (node->role == atspi_role::passwordText) return 2;
    return (node->states & atspi_state::editable) ? 1 : 0;
  };
  NodeFacts* chosen = *std::max_element(candidates.begin(), candidates.end(),
                                        [&](const NodeFacts* a, const NodeFacts* b) { return rank(a) < rank(b); });
  return std::optional<AtspiRef>(chosen->ref);
}

std::optional<Element> AtspiAccessibility::focusedElement() {
  std::lock_guard lock(mutex_);
  freshFacts();
  if (!bus_.reachable()) return std::nullopt;
  std::optional<std::optional<AtspiRef>> focused = frontFocus();
  if (!focused) return std::nullopt;
  if (!*focused) return Element{};
  return elementOf(**focused);
}

// --- Attributes ---

std::optional<AXValue> AtspiAccessibility::systemAttribute(std::string_view name) {
  if (name == ax_attribute::role) return std::string(ax_role::systemWide);
  if (name == ax_attribute::focusedApplication) {
    std::optional<std::vector<AtspiRef>> front = frontApplications();
    if (!front || front->empty()) return std::nullopt;
    return elementOf(front->front());
  }
  if (name != ax_attribute::focusedUIElement) return std::nullopt;
  std::optional<std::optional<AtspiRef>> focused = frontFocus();
  if (!focused || !*focused) return std::nullopt;
  return elementOf(**focused);
}

std::optional<AXValue> AtspiAccessibility::applicationAttribute(const AtspiRef& application, std::string_view name) {
  if (name == ax_attribute::role) return std::string(ax_role::application);
  if (name == ax_attribute::title) {
    NodeFacts& root = facts_.node(application);
    facts_.readBasics({&root});
    if (!root.basic) return std::nullopt;
    return text(root.name);
  }
  if (name == ax_attribute::windows || name == ax_attribute::children) {
    NodeFacts& root = facts_.node(application);
    facts_.readChildren({&root});
    if (!root.children) return std::nullopt;
    return elementsOf(*root.children);
  }
  if (name == ax_attribute::frontmost) {
    bool front = activeWindow(application).has_value();
    // An application that did not say which windows it has is not known to be behind.
    if (!facts_.node(application).children) return std::nullopt;
    return front;
  }
  if (name == ax_attribute::focusedWindow) {
    std::optional<AtspiRef> window = activeWindow(application);
    if (!window) return std::nullopt;
    return elementOf(*window);
  }
  if (name == ax_attribute::focusedUIElement) {
    std::optional<std::optional<AtspiRef>> focused = focusOf(application);
    if (!focused || !*focused) return std::nullopt;
    return elementOf(**focused);
  }
  if (name == ax_attribute::mainWindow) {
    // The active window, else the first one on screen.
    std::vector<NodeFacts*> list = windows(application);
    for (uint64_t wanted : {atspi_state::active, atspi_state::showing}) {
      for (const NodeFacts* window : list) {
        if (window->states & wanted) return elementOf(window->ref);
      }
    }
  }
  return std::nullopt;
}

std::optional<AXValue> AtspiAccessibility::nodeAttribute(const AtspiRef& ref, std::string_view name) {
  NodeFacts& node = facts_.node(ref);
  if (!node.basic) facts_.readBasics({&node});
  if (!node.basic) return std::nullopt;
  if (name == ax_attribute::title) return text(node.name);
  if (name == ax_attribute::description) return text(node.description);
  if (name == ax_attribute::enabled) return isEnabled(node.states);
  if (name == ax_attribute::focused) return (node.states & atspi_state::focused) != 0;
  if (name == ax_attribute::selected) return (node.states & atspi_state::selected) != 0;
  if (name == ax_attribute::expanded) {
    if (!(node.states & atspi_state::expandable)) return std::nullopt;
    return (node.states & atspi_state::expanded) != 0;
  }
  if (name == ax_attribute::parent) {
    if (isNullRef(node.parent)) return std::nullopt;
    return elementOf(node.parent);
  }
  if (name == ax_attribute::children) {
    // Only what a person can see: closed menus, background tabs and elements scrolled away are
    // left out with everything inside them.
    std::optional<std::vector<AtspiRef>> shown = shownChildren(facts_, node);
    if (!shown) return std::nullopt;
    return elementsOf(*shown);
  }
  if (name == ax_attribute::position || name == ax_attribute::size) {
    facts_.readExtents({&node});
    if (!node.extents) return std::nullopt;
    if (name == ax_attribute::position) return Point{node.extents->x, node.extents->y};
    return Size{node.extents->width, node.extents->height};
  }

  facts_.readRoleFacts({&node});
  AXRole role = facts_.axRoleOf(node);
  if (name == ax_attribute::role) return std::string(role.role);
  if (name == ax_attribute::subrole) {
    if (!role.subrole) return std::nullopt;
    return std::string(*role.subrole);
  }
  if (name == ax_attribute::visibleRows || name == ax_attribute::visibleChildren) {
    if (visibleListAttribute(role.role) != name) return std::nullopt;
    std::optional<std::vector<AtspiRef>> visible = facts_.visibleChildren(node);
    if (!visible) return std::nullopt;
    return elementsOf(*visible);
  }
  if (name == ax_attribute::value) {
    if (isCheckedValueRole(role.role)) {
      uint64_t on = atspi_state::checked | atspi_state::pressed;
      if (role.subrole == ax_role::tabButton) on |= atspi_state::selected;
      return (node.states & on) ? 1.0 : 0.0;
    }
    facts_.readExtras({&node});
    if (node.value) return *node.value;
    if (node.text) return text(displayedText(facts_, node));
    return std::nullopt;
  }
  if (name == ax_attribute::placeholderValue) {
    facts_.readExtras({&node});
    if (node.placeholder) return text(*node.placeholder);
  }
  return std::nullopt;
}

std::optional<AXValue> AtspiAccessibility::attribute(const Element& element, std::string_view name) {
  std::lock_guard lock(mutex_);
  freshFacts();
  const std::optional<AtspiRef> ref = refOf(element);
  if (!ref) return std::nullopt;
    if (ref->bus.empty()) return systemAttribute(name);
  if (isApplication(*ref)) return applicationAttribute(*ref, name);
  return nodeAttribute(*ref, name);
}

bool AtspiAccessibility::setAttribute(const Element& element, std::string_view name, const AXValue& value) {
  std::lock_guard lock(mutex_);
  freshFacts();
  const std::optional<AtspiRef> ref = refOf(element);
  const bool* flag = std::get_if<bool>(&value);
  if (!ref || ref->bus.empty() || !flag || !*flag) return false;
    if (name == ax_attribute::frontmost && isApplication(*ref)) {
    std::unordered_map<std::string, int32_t> pids = pidsOf({*ref});
    auto found = pids.find(ref->bus);
    return found != pids.end() && bringToFront_(found->second);
  }
  if (name == ax_attribute::focused && !isApplication(*ref)) {
    return callAnswersTrue(facts_.call(*ref, componentInterface, "GrabFocus", "(b)"));
  }
  return false;
}

bool AtspiAccessibility::performAction(const Element& element, std::string_view action) {
  std::lock_guard lock(mutex_);
  freshFacts();
  const std::optional<AtspiRef> ref = refOf(element);
  if (!ref || ref->bus.empty() || isApplication(*ref)) return false;
    if (action == ax_action::scrollToVisible) {
    return callAnswersTrue(facts_.call(*ref, componentInterface, "ScrollTo", "(b)", g_variant_new("(u)", scrollAnywhere)));
  }
  if (action == ax_action::press) {
    NodeFacts& node = facts_.node(*ref);
    facts_.readBasics({&node});
    if (!node.basic || !isEnabled(node.states) || !(node.interfaces & atspi_interface::action)) return false;
    // The first action is the element's default one ("click", "press", "activate").
    return callAnswersTrue(facts_.call(*ref, ATSPI_DBUS_INTERFACE_ACTION, "DoAction", "(b)", g_variant_new("(i)", 0)));
  }
  return false;
}

// --- Hit test ---

std::optional<AtspiRef> AtspiAccessibility::childAt(const AtspiRef& ref, Point point) {
  std::optional<AtspiRef> found = facts_.childAt(ref, point);
  if (!found || isNullRef(*found) || *found == ref) return std::nullopt;
  return found;
}

Element AtspiAccessibility::elementAt(const Element& root, float x, float y) {
  std::lock_guard lock(mutex_);
  freshFacts();
  const std::optional<AtspiRef> rootRef = refOf(root);
  if (!rootRef) return {};
  Point point{x, y};
  std::optional<AtspiRef> start;
  if (!rootRef->bus.empty() && !isApplication(*rootRef)) {
    start = *rootRef;
  } else {
    std::optional<AtspiRef> application = *rootRef;
    if (rootRef->bus.empty()) {
      std::optional<int32_t> owner = windowOwnerAt_(point);
      application = owner ? applicationOf(*owner) : std::nullopt;
      if (owner && !application) return Element(std::make_shared<TreelessWindowHandle>(*owner));
    }
    if (!application) return {};
    // An item of a menu open at the last read, else the windows.
    std::vector<AtspiRef> items;
    for (const AtspiRef& item : menuItems_) {
      if (item.bus == application->bus) items.push_back(item);
    }
    start = shownAt(facts_, items, point);
    // The application's windows whose extents hold the point: its pop-ups first (menus, popovers
    // and combo box lists are windows of their own, above the window they belong to), then the
    // active window.
    std::vector<NodeFacts*> list = windows(*application);
    std::erase_if(list, [](const NodeFacts* window) {
      return !(window->states & atspi_state::showing) || !(window->interfaces & atspi_interface::component);
    });
    std::stable_partition(list.begin(), list.end(),
                          [](const NodeFacts* window) { return (window->states & atspi_state::active) != 0; });
    std::stable_partition(list.begin(), list.end(), [](const NodeFacts* window) { return isPopUp(window->role); });
    facts_.readExtents(list);
    for (const NodeFacts* window : list) {
      if (!start && window->extents && window->extents->contains(point)) start = window->ref;
    }
  }
  if (!start) return {};
  // GTK answers the child at a point one level at a time: descend until nothing deeper holds it,
  // by the toolkit's answer, else by the frames of what is on screen.
  AtspiRef deepest = *start;
  std::optional<AtspiRef> parent;
  for (int depth = 0; depth < maxHitDepth; ++depth) {
    std::optional<AtspiRef> child = childAt(deepest, point);
    if (!child && !facts_.silent(deepest.bus)) child = shownDescendantAt(facts_, facts_.node(deepest), point);
    if (!child) break;
    facts_.inheritShift(*child, deepest);
    parent = deepest;
    deepest = *child;
  }
  if (facts_.silent(deepest.bus)) return {};
  if (parent) {
    NodeFacts& table = facts_.node(*parent);
    facts_.readBasics({&table});
    if ((table.states & atspi_state::managesDescendants) && (table.interfaces & atspi_interface::table)) {
      placeOf(facts_, table, deepest);
    }
  }
  return elementOf(deepest);
}

// --- The rest of the port ---

bool AtspiAccessibility::isTrusted() {
  std::lock_guard lock(mutex_);
  followBus();
  return bus_.reachable();
}

bool AtspiAccessibility::requestTrust() {
  std::lock_guard lock(mutex_);
  bus_.enableAccessibility();
  return bus_.reachable();
}

Element AtspiAccessibility::systemWide() { return elementOf(AtspiRef{}); }

Element AtspiAccessibility::applicationElement(int32_t pid) {
  std::lock_guard lock(mutex_);
  followBus();
  std::optional<AtspiRef> application = applicationOf(pid);
  if (!application) return {};
  return elementOf(*application);
}

std::optional<int32_t> AtspiAccessibility::pid(const Element& element) {
  if (const auto* treeless = dynamic_cast<const TreelessWindowHandle*>(element.handle())) return treeless->pid;
  std::lock_guard lock(mutex_);
  followBus();
  const std::optional<AtspiRef> ref = refOf(element);
  if (!ref || ref->bus.empty()) return std::nullopt;
  std::unordered_map<std::string, int32_t> pids = pidsOf({*ref});
  auto found = pids.find(ref->bus);
  if (found == pids.end()) return std::nullopt;
  return found->second;
}

void AtspiAccessibility::setMessagingTimeout(const Element& element, double seconds) {
  std::lock_guard lock(mutex_);
  followBus();
  const std::optional<AtspiRef> ref = refOf(element);
  if (!ref || !(seconds > 0)) return;
  // One time-out per application stands in for AT-SPI's lack of one per element.
  if (ref->bus.empty()) defaultTimeout_ = seconds;
  else timeouts_[ref->bus] = seconds;
}

void AtspiAccessibility::beginTreeRead(const Element& root) {
  std::lock_guard lock(mutex_);
  followBus();
  inTreeRead_ = true;
  facts_.clear();
  const std::optional<AtspiRef> ref = refOf(root);
  if (ref && !ref->bus.empty() && !treeCache_.begin(*ref)) readTree(facts_, *ref, treeReadLimit);
}

uint64_t AtspiAccessibility::treeReadsFromCache() {
  std::lock_guard lock(mutex_);
  return treeCache_.served();
}

void AtspiAccessibility::endTreeRead() {
  std::lock_guard lock(mutex_);
  menuItems_ = shownMenuItems(facts_);
  treeCache_.end();
  inTreeRead_ = false;
  facts_.clear();
}

}  // namespace quorl
