#pragma once

// The elements a read hands up: only those a person can see (see
// atspi_visibility.h), each judged against the visible area its ancestors leave
// it.

#include <optional>
#include <vector>

#include "platform/x11/atspi_facts.h"

namespace quorl {

// The area the children of an element must meet, from its extents and its
// ancestors'; remembered in the element's entry.
std::optional<Rect> childAreaOf(AtspiFacts &facts, NodeFacts &node);

// Whether only the part of an element's children in its visible area is read:
// lists, tables, outlines and elements that manage their descendants (Writer's
// document body). Needs the basics.
bool readAroundVisiblePart(AtspiFacts &facts, const NodeFacts &node);

// The children of an element that are on screen; absent when its children
// cannot be read.
std::optional<std::vector<AtspiRef>> shownChildren(AtspiFacts &facts,
                                                   NodeFacts &node);

} // namespace quorl
