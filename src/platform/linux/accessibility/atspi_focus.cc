#include "platform/linux/accessibility/atspi_focus.h"

#include <vector>

#include "platform/linux/accessibility/atspi_tree.h"

namespace quorl {
namespace {

// How many elements the walk of a window visits at most.
constexpr size_t walkLimit = 4000;
// How deep the search looks at most (a guard against an application that answers in cycles).
constexpr int maxDepth = 64;

bool isFocused(const NodeFacts& node) { return node.statesRead && (node.states & atspi_state::focused); }

// How deep below `window` an element of the cache sits; absent when it is not inside it.
std::optional<int> depthIn(AtspiFacts& facts, const NodeFacts& node, const AtspiRef& window) {
  const NodeFacts* current = &node;
  for (int depth = 1; current && current->basic && depth < maxDepth; ++depth) {
    if (current->parent == window) return depth;
    current = facts.find(current->parent);
  }
  return std::nullopt;
}

// The children the search looks at: of an element that manages its descendants (a GTK 3 tree
// view, LibreOffice's document body) only those on screen, as a reader sees them.
std::vector<NodeFacts*> childrenToSearch(AtspiFacts& facts, NodeFacts& node) {
  std::optional<std::vector<AtspiRef>> children =
      (node.states & atspi_state::managesDescendants) ? facts.visibleChildren(node) : node.children;
  std::vector<NodeFacts*> list;
  for (const AtspiRef& child : children.value_or(std::vector<AtspiRef>{})) {
    if (!isNullRef(child)) list.push_back(&facts.node(child));
  }
  return list;
}

std::optional<AtspiRef> searchCache(AtspiFacts& facts, const AtspiRef& window) {
  // The application's cache holds the states of every element it lists in one call; only the
  // children of elements that manage their descendants are outside it and are asked.
  loadCache(facts, window.bus);
  const NodeFacts* deepest = nullptr;
  int deepestDepth = 0;
  auto consider = [&](const NodeFacts& node, int depth) {
    if (isFocused(node) && depth > deepestDepth) {
      deepest = &node;
      deepestDepth = depth;
    }
  };
  std::vector<std::pair<NodeFacts*, int>> managers;
  for (NodeFacts* node : facts.entries()) {
    if (node->ref.bus != window.bus || !node->basic) continue;
    std::optional<int> depth = depthIn(facts, *node, window);
    if (!depth) continue;
    consider(*node, *depth);
    if (node->states & atspi_state::managesDescendants) managers.emplace_back(node, *depth);
  }
  for (auto& [manager, depth] : managers) {
    facts.readChildren({manager});
    std::vector<NodeFacts*> children = childrenToSearch(facts, *manager);
    facts.readStates(children);
    for (const NodeFacts* child : children) consider(*child, depth + 1);
  }
  if (!deepest) return std::nullopt;
  return deepest->ref;
}

std::optional<AtspiRef> searchWalk(AtspiFacts& facts, const AtspiRef& window) {
  std::vector<NodeFacts*> level{&facts.node(window)};
  std::optional<AtspiRef> deepest;
  size_t visited = 0;
  for (int depth = 0; !level.empty() && visited < walkLimit && depth < maxDepth; ++depth) {
    facts.readBasics(level);
    if (facts.silent(window.bus)) return std::nullopt;
    std::erase_if(level, [](const NodeFacts* node) {
      // Closed menus and hidden pages hold nothing with the focus.
      return !node->basic || !(node->states & (atspi_state::showing | atspi_state::visible));
    });
    visited += level.size();
    facts.readChildren(level);
    std::vector<NodeFacts*> next;
    for (NodeFacts* node : level) {
      if (isFocused(*node)) deepest = node->ref;
      for (NodeFacts* child : childrenToSearch(facts, *node)) next.push_back(child);
    }
    level = std::move(next);
  }
  return deepest;
}

bool isMenuRole(uint32_t role) {
  using namespace atspi_role;
  return role == menu || role == menuItem || role == checkMenuItem || role == radioMenuItem;
}

}  // namespace

void FocusEvents::take(const BusSignal& signal) {
  if (signal.sender.empty()) return;
  bool gained = true;
  if (signal.member == "StateChanged") {
    // (siiva{sv}): the state's name, then 1 when it was set and 0 when it was cleared.
    if (!g_variant_is_of_type(signal.arguments, G_VARIANT_TYPE("(siiva{sv})"))) return;
    gint32 set = 0;
    g_variant_get_child(signal.arguments, 1, "i", &set);
    gained = set != 0;
  }
  // The legacy "focus:" event always means the element took the focus (Firefox sends it with a
  // detail of 0).
  if (gained) {
    focused_[signal.sender] = signal.path;
  } else if (auto entry = focused_.find(signal.sender); entry != focused_.end() && entry->second == signal.path) {
    focused_.erase(entry);
  }
}

std::optional<AtspiRef> FocusEvents::lastFocused(const std::string& bus) const {
  auto entry = focused_.find(bus);
  if (entry == focused_.end()) return std::nullopt;
  return AtspiRef{bus, entry->second};
}

bool inOpenPopUpMenu(AtspiFacts& facts, NodeFacts& node, const AtspiRef& activeWindow) {
  NodeFacts& window = facts.node(activeWindow);
  facts.readBasics({&node, &window});
  // A pop-up is a window of its own (GTK 3 gives it the plain "window" role); a menu bar's menus
  // show in the main window, where another element can have the keys.
  if (!window.basic || (window.role != atspi_role::window && window.role != atspi_role::popupMenu)) return false;
  if (!node.basic || !isMenuRole(node.role) || !(node.states & atspi_state::showing)) return false;
  // A submenu hangs from its item in the menu it opened from: the whole chain is menus.
  NodeFacts* current = &node;
  for (int depth = 0; depth < maxDepth; ++depth) {
    if (current->parent == activeWindow) return true;
    current = &facts.node(current->parent);
    facts.readBasics({current});
    if (!current->basic || !isMenuRole(current->role)) return false;
  }
  return false;
}

std::optional<AtspiRef> searchFocus(AtspiFacts& facts, const AtspiRef& window) {
  if (std::optional<AtspiRef> found = searchCache(facts, window)) return found;
  if (facts.silent(window.bus)) return std::nullopt;
  return searchWalk(facts, window);
}

}  // namespace quorl
