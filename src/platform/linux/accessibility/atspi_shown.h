#pragma once

// The elements a read hands up: only those a person can see (see
// atspi_visibility.h), each judged against the visible area its ancestors leave
// it.

#include <optional>
#include <vector>

#include "platform/linux/accessibility/atspi_facts.h"

namespace quorl {

// The area the children of an element must meet, from its extents and its
// ancestors'; remembered in the element's entry.
std::optional<Rect> childAreaOf(AtspiFacts& facts, NodeFacts& node);

// Whether only the part of an element's children in its visible area is read:
// lists, tables, outlines and elements that manage their descendants (Writer's
// document body). Needs the basics.
bool readAroundVisiblePart(AtspiFacts& facts, const NodeFacts& node);

// The children of an element that are on screen; absent when its children
// cannot be read.
std::optional<std::vector<AtspiRef>> shownChildren(AtspiFacts& facts, NodeFacts& node);

// The child, else grandchild, of an element on screen whose frame holds a point; the last one in
// the order of children, which is drawn over the others. For toolkits that answer a point query
// with a container: GTK 3 answers with a notebook's tab list, whose pages are children of tabs
// with the tab's frame; Qt with an editable combo box, not its line edit. None inside a browser's
// document, which answers point queries itself.
std::optional<AtspiRef> shownDescendantAt(AtspiFacts& facts, NodeFacts& node, Point point);

// The items of open menus among the elements read, for hit tests: GTK 3 opens a menu in a window
// the accessibility tree does not show, so a point query on the window under it answers what the
// menu covers.
std::vector<AtspiRef> shownMenuItems(AtspiFacts& facts);

// The last of `candidates` that is on screen now with a frame that holds the point.
std::optional<AtspiRef> shownAt(AtspiFacts& facts, const std::vector<AtspiRef>& candidates, Point point);

}  // namespace quorl
