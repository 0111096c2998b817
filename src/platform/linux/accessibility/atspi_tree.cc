#include "platform/linux/accessibility/atspi_tree.h"

#include <algorithm>
#include <unordered_map>

#include "platform/linux/accessibility/atspi_shown.h"
#include "platform/linux/accessibility/atspi_visibility.h"

namespace quorl {
namespace {

struct Listed {
  int32_t index;
  NodeFacts* node;
};

// The children a parent's cache entry vouches for: exactly its child count, with the indices 0 to
// count - 1 once each. at-spi2-atk 2.46 with GTK 3.24 breaks this in the ways seen here: menus
// that report a child count of -1, scroll bars with index -1, and the children of a parent that
// manages its descendants (tree views), which are not in the cache at all.
std::optional<std::vector<AtspiRef>> vouchedChildren(int32_t count, std::vector<Listed>& listed) {
  if (count < 0 || listed.size() != static_cast<size_t>(count)) return std::nullopt;
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.index < b.index; });
  std::vector<AtspiRef> children;
  children.reserve(listed.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    if (listed[i].index != static_cast<int32_t>(i)) return std::nullopt;
    children.push_back(listed[i].node->ref);
  }
  return children;
}

// How many times one call's time-out the application may take to list its whole cache.
constexpr int cacheTimeoutFactor = 10;

// The fields of one cache item, in the order of GetItems' "((so)(so)(so)iiassusau)".
enum Field : gsize { self, application, parent, indexInParent, childCount, interfaces, name, role, description, states };

}  // namespace

size_t loadCache(AtspiFacts& facts, const std::string& bus) {
  // The one reply lists every element of the application, and GTK 3 first makes those it had not
  // made yet: on a busy machine up to 0.9 s for 4000 elements, 1.2 to 4.6 s for 12 600, the most
  // the first time. Bounded by one call's time-out it timed out, and the read asked the
  // application nothing more: its window read as empty. So it may take longer, once the
  // application has shown that it answers at all, which keeps a hung application at one time-out.
  if (!facts.answers(bus)) return 0;
  std::vector<BusCall> calls;
  calls.push_back(facts.call(AtspiRef{bus, "/org/a11y/atspi/cache"}, ATSPI_DBUS_INTERFACE_CACHE, "GetItems",
                             "(a((so)(so)(so)iiassusau))"));
  calls.front().timeoutMs *= cacheTimeoutFactor;
  std::vector<BusReply> replies = facts.callAll(calls);
  if (!replies.front().value) return 0;

  // The parents are keyed by path alone: a parent in another application (an embedded plug) has
  // no entry here to vouch for. Keyed by path, and with the items' fields taken one by one rather
  // than through g_variant_get's format strings, the reading thread's time on a cache of 3000
  // elements was halved.
  const GVariantPtr items = childValue(replies.front().value.get(), 0);
  const size_t count = g_variant_n_children(items.get());
  std::unordered_map<std::string, std::vector<Listed>> byParent;
  std::vector<std::pair<NodeFacts*, int32_t>> childCounts;
  byParent.reserve(count);
  childCounts.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const GVariantPtr item = childValue(items.get(), i);
    auto field = [&](Field at) { return childValue(item.get(), at); };
    const AtspiRef self = refFrom(field(Field::self).get());
    AtspiRef parent = refFrom(field(Field::parent).get());
    NodeFacts& node = facts.node(self);
    if (!node.basic) {
      node.role = g_variant_get_uint32(field(Field::role).get());
      node.name = g_variant_get_string(field(Field::name).get(), nullptr);
      node.description = g_variant_get_string(field(Field::description).get(), nullptr);
      node.parent = parent;
      node.interfaces |= interfacesFrom(field(Field::interfaces).get());
      node.states = facts.statesOf(bus, node.states | statesFrom(field(Field::states).get()));
      node.statesRead = true;
      node.basic = true;
    }
    if (parent.bus == self.bus) {
      byParent[std::move(parent.path)].push_back(Listed{g_variant_get_int32(field(Field::indexInParent).get()), &node});
    }
    childCounts.emplace_back(&node, g_variant_get_int32(field(Field::childCount).get()));
  }

  std::vector<Listed> none;
  for (auto& [node, childCount] : childCounts) {
    if (node->children) continue;
    auto found = byParent.find(node->ref.path);
    node->children = vouchedChildren(childCount, found == byParent.end() ? none : found->second);
  }
  return count;
}

void readTree(AtspiFacts& facts, const AtspiRef& root, size_t limit) {
  loadCache(facts, root.bus);
  std::vector<NodeFacts*> level{&facts.node(root)};
  size_t visited = 0;
  while (!level.empty() && visited < limit && !facts.silent(root.bus)) {
    facts.readBasics(level);
    std::erase_if(level, [](const NodeFacts* node) { return !node->basic; });
    if (level.size() > limit - visited) level.resize(limit - visited);
    visited += level.size();
    facts.readChildren(level);
    facts.readRoleFacts(level);
    facts.readExtras(level);
    // Whether a child is on screen takes its basics and extents: asked for the whole level at once.
    std::vector<NodeFacts*> candidates;
    for (NodeFacts* node : level) {
      if (readAroundVisiblePart(facts, *node)) continue;
      for (const AtspiRef& child : node->children.value_or(std::vector<AtspiRef>{})) {
        if (!isNullRef(child)) candidates.push_back(&facts.node(child));
      }
    }
    facts.readBasics(candidates);
    // Only what the states leave on screen is measured: Gecko answers every extents call with a
    // round trip to the page's process.
    std::erase_if(candidates, [](const NodeFacts* child) { return !mayBeOnScreen(child->states); });
    facts.readExtents(candidates);
    for (const NodeFacts* node : level) facts.placeChildren(*node);
    std::vector<NodeFacts*> next;
    for (NodeFacts* node : level) {
      for (const AtspiRef& child : shownChildren(facts, *node).value_or(std::vector<AtspiRef>{})) {
        next.push_back(&facts.node(child));
      }
    }
    level = std::move(next);
  }
}

}  // namespace quorl
