#include "platform/x11/atspi_shown.h"

#include "platform/x11/atspi_visibility.h"

namespace quorl {
namespace {

// How many ancestors an area is looked for in at most (a guard against parents
// in a cycle).
constexpr int maxAncestors = 64;

std::optional<Rect> areaOf(AtspiFacts &facts, NodeFacts &node, int depth) {
  if (node.areaRead)
    return node.childArea;
  facts.readBasics({&node});
  const bool topLevel = node.parent.path == atspiRootPath;
  std::optional<Rect> area;
  if (!topLevel && !isNullRef(node.parent) && depth < maxAncestors) {
    area = areaOf(facts, facts.node(node.parent), depth + 1);
  }
  facts.readExtents({&node});
  node.childArea = areaForChildren(node.role, topLevel, node.extents, area);
  node.areaRead = true;
  return node.childArea;
}

} // namespace

std::optional<Rect> childAreaOf(AtspiFacts &facts, NodeFacts &node) {
  return areaOf(facts, node, 0);
}

bool readAroundVisiblePart(AtspiFacts &facts, const NodeFacts &node) {
  return node.basic && (visibleListAttribute(facts.axRoleOf(node).role) ||
                        (node.states & atspi_state::managesDescendants));
}

std::optional<std::vector<AtspiRef>> shownChildren(AtspiFacts &facts,
                                                   NodeFacts &node) {
  facts.readBasics({&node});
  if (readAroundVisiblePart(facts, node))
    return facts.visibleChildren(node);
  facts.readChildren({&node});
  if (!node.children)
    return std::nullopt;
  std::vector<NodeFacts *> children;
  for (const AtspiRef &child : *node.children) {
    if (!isNullRef(child))
      children.push_back(&facts.node(child));
  }
  facts.readBasics(children);
  facts.readExtents(children);
  const std::optional<Rect> area = childAreaOf(facts, node);
  std::vector<AtspiRef> shown;
  for (const NodeFacts *child : children) {
    if (child->basic &&
        isOnScreen(child->role, child->states, child->extents, area))
      shown.push_back(child->ref);
  }
  return shown;
}

} // namespace quorl
