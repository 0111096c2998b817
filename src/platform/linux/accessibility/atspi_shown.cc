#include "platform/linux/accessibility/atspi_shown.h"

#include <algorithm>

#include "platform/ax_names.h"
#include "platform/linux/accessibility/atspi_visibility.h"

namespace quorl {
namespace {

// How many ancestors an area is looked for in at most (a guard against parents
// in a cycle).
constexpr int maxAncestors = 64;

std::optional<Rect> areaOf(AtspiFacts& facts, NodeFacts& node, int depth) {
  if (node.areaRead) return node.childArea;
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

bool holdsItsText(std::string_view axRole) {
  return axRole == ax_role::staticText || axRole == ax_role::heading || axRole == ax_role::link;
}

bool toldByName(std::string_view axRole) {
  return axRole == ax_role::button || axRole == ax_role::checkBox || axRole == ax_role::radioButton ||
         axRole == ax_role::menuButton || axRole == ax_role::popUpButton;
}

}  // namespace

std::optional<Rect> childAreaOf(AtspiFacts& facts, NodeFacts& node) { return areaOf(facts, node, 0); }

bool readAroundVisiblePart(AtspiFacts& facts, const NodeFacts& node) {
  return node.basic &&
         (visibleListAttribute(facts.axRoleOf(node).role) || (node.states & atspi_state::managesDescendants));
}

std::optional<std::vector<AtspiRef>> shownChildren(AtspiFacts& facts, NodeFacts& node) {
  if (node.shownChildren) return node.shownChildren;
  facts.readBasics({&node});
  if (readAroundVisiblePart(facts, node)) return facts.visibleChildren(node);
  facts.readChildren({&node});
  if (!node.children) return std::nullopt;
  std::vector<NodeFacts*> children;
  for (const AtspiRef& child : *node.children) {
    if (!isNullRef(child)) children.push_back(&facts.node(child));
  }
  facts.readBasics(children);
  std::vector<NodeFacts*> measured;
  for (NodeFacts* child : children) {
    if (mayBeOnScreen(child->states)) measured.push_back(child);
  }
  facts.readExtents(measured);
  const std::optional<Rect> area = childAreaOf(facts, node);
  // Chromium gives every run of text a static text child: where the element reads as its text
  // (a paragraph, a heading, a link), they would tell it a second time. GTK 4 (4.8) and the
  // browsers give a button or check box a label child that repeats its name.
  facts.readRoleFacts({&node});
  const std::string_view axRole = facts.axRoleOf(node).role;
  const bool toldByItself = holdsItsText(axRole);
  const bool toldByItsName = toldByName(axRole) && !node.name.empty();
  auto repeats = [&](const NodeFacts& child) {
    return (toldByItself && child.role == atspi_role::staticText) ||
           (toldByItsName && isTextPiece(child.role) && child.name == node.name);
  };
  std::vector<AtspiRef> shown;
  for (const NodeFacts* child : children) {
    if (!child->basic || repeats(*child)) continue;
    if (isOnScreen(child->role, child->states, child->extents, area)) shown.push_back(child->ref);
  }
  node.shownChildren = shown;
  return shown;
}

std::optional<AtspiRef> shownDescendantAt(AtspiFacts& facts, NodeFacts& node, Point point) {
  constexpr int levels = 2;
  // Browsers answer a point query anywhere in their page: where the document answers nothing, the
  // point is on its blank (searched by frames, Firefox 153's page of a 300-item list cost 300
  // calls).
  facts.readBasics({&node});
  if (node.basic && (node.role == atspi_role::documentWeb || node.role == atspi_role::documentFrame)) {
    return std::nullopt;
  }
  std::vector<NodeFacts*> generation{&node};
  for (int level = 0; level < levels && !generation.empty(); ++level) {
    facts.readChildren(generation);
    std::vector<NodeFacts*> children;
    for (const NodeFacts* parent : generation) {
      for (const AtspiRef& child : parent->children.value_or(std::vector<AtspiRef>{})) {
        if (!isNullRef(child)) children.push_back(&facts.node(child));
      }
    }
    // Without an area to meet, whether a child is on screen takes its states and extents only; a
    // browser page's list has hundreds of children, scrolled out of sight, whose names would cost
    // five calls each (seen in Firefox 153).
    facts.readStates(children);
    std::erase_if(children, [](const NodeFacts* child) { return !child->statesRead || !mayBeOnScreen(child->states); });
    facts.readExtents(children);
    std::erase_if(children, [&](const NodeFacts* child) {
      return !isOnScreen(child->role, child->states, child->extents, std::nullopt);
    });
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      if ((*child)->extents && (*child)->extents->contains(point)) return (*child)->ref;
    }
    generation = std::move(children);
  }
  return std::nullopt;
}

std::vector<AtspiRef> shownMenuItems(AtspiFacts& facts) {
  const std::vector<NodeFacts*> entries = facts.entries();
  // Most windows have no menu read: then no element is looked up by its parent.
  const bool anyMenu = std::any_of(entries.begin(), entries.end(), [](const NodeFacts* node) {
    return node->basic && (node->role == atspi_role::menu || node->role == atspi_role::popupMenu);
  });
  if (!anyMenu) return {};
  std::vector<AtspiRef> items;
  for (const NodeFacts* node : entries) {
    if (!node->basic || !node->extents || !isOnScreen(node->role, node->states, node->extents, std::nullopt)) continue;
    const NodeFacts* parent = facts.find(node->parent);
    if (parent && parent->basic && (parent->role == atspi_role::menu || parent->role == atspi_role::popupMenu)) {
      items.push_back(node->ref);
    }
  }
  return items;
}

std::optional<AtspiRef> shownAt(AtspiFacts& facts, const std::vector<AtspiRef>& candidates, Point point) {
  std::vector<NodeFacts*> nodes;
  for (const AtspiRef& candidate : candidates) nodes.push_back(&facts.node(candidate));
  facts.readBasics(nodes);
  facts.readExtents(nodes);
  for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
    if ((*node)->basic && (*node)->extents && (*node)->extents->contains(point) &&
        isOnScreen((*node)->role, (*node)->states, (*node)->extents, std::nullopt)) {
      return (*node)->ref;
    }
  }
  return std::nullopt;
}

}  // namespace quorl
