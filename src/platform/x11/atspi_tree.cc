#include "platform/x11/atspi_tree.h"

#include <algorithm>
#include <unordered_map>

#include "platform/x11/atspi_shown.h"
#include "platform/x11/atspi_visibility.h"

namespace quorl {
namespace {

struct Listed {
  int32_t index;
  AtspiRef ref;
};

// The children a parent's cache entry vouches for: exactly its child count, with the indices 0 to
// count - 1 once each. at-spi2-atk 2.46 with GTK 3.24 breaks this in the ways seen here: menus
// that report a child count of -1, scroll bars with index -1, and the children of a parent that
// manages its descendants (tree views), which are not in the cache at all.
std::optional<std::vector<AtspiRef>> vouchedChildren(int32_t count, std::vector<Listed>& listed) {
  if (count < 0 || listed.size() != static_cast<size_t>(count)) return std::nullopt;
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.index < b.index; });
  std::vector<AtspiRef> children;
  for (size_t i = 0; i < listed.size(); ++i) {
    if (listed[i].index != static_cast<int32_t>(i)) return std::nullopt;
    children.push_back(std::move(listed[i].ref));
  }
  return children;
}

}  // namespace

size_t loadCache(AtspiFacts& facts, const std::string& bus) {
  std::vector<BusCall> calls;
  calls.push_back(facts.call(AtspiRef{bus, "/org/a11y/atspi/cache"}, "org.a11y.atspi.Cache", "GetItems",
                             "(a((so)(so)(so)iiassusau))"));
  std::vector<BusReply> replies = facts.callAll(calls);
  if (!replies.front().value) return 0;

  std::unordered_map<std::string, std::vector<Listed>> byParent;
  std::unordered_map<std::string, std::pair<AtspiRef, int32_t>> counts;
  GVariant* items = g_variant_get_child_value(replies.front().value.get(), 0);
  size_t listed = 0;
  GVariantIter iter;
  g_variant_iter_init(&iter, items);
  while (GVariant* item = g_variant_iter_next_value(&iter)) {
    GVariant* self = g_variant_get_child_value(item, 0);
    GVariant* parent = g_variant_get_child_value(item, 2);
    AtspiRef ref = refFrom(self);
    AtspiRef parentRef = refFrom(parent);
    g_variant_unref(self);
    g_variant_unref(parent);
    int32_t index = 0;
    int32_t childCount = 0;
    GVariantIter* interfaces = nullptr;
    const gchar* name = nullptr;
    guint32 role = 0;
    const gchar* description = nullptr;
    GVariantIter* states = nullptr;
    g_variant_get(item, "(@(so)@(so)@(so)iias&su&sau)", nullptr, nullptr, nullptr, &index, &childCount, &interfaces,
                  &name, &role, &description, &states);
    NodeFacts& node = facts.node(ref);
    if (!node.basic) {
      node.role = role;
      node.name = name;
      node.description = description;
      node.parent = parentRef;
      const gchar* interface = nullptr;
      while (g_variant_iter_next(interfaces, "&s", &interface)) node.interfaces |= atspi_interface::fromName(interface);
      guint32 word = 0;
      for (int i = 0; i < 2 && g_variant_iter_next(states, "u", &word); ++i) node.states |= uint64_t{word} << (32 * i);
      node.states = facts.statesOf(bus, node.states);
      node.statesRead = true;
      node.basic = true;
    }
    g_variant_iter_free(interfaces);
    g_variant_iter_free(states);
    g_variant_unref(item);
    byParent[parentRef.bus + '\n' + parentRef.path].push_back(Listed{index, ref});
    counts[ref.bus + '\n' + ref.path] = {ref, childCount};
    ++listed;
  }
  g_variant_unref(items);

  for (auto& [key, entry] : counts) {
    NodeFacts& node = facts.node(entry.first);
    if (node.children) continue;
    std::vector<Listed> none;
    auto found = byParent.find(key);
    node.children = vouchedChildren(entry.second, found == byParent.end() ? none : found->second);
  }
  return listed;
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
