#pragma once

// The cells of a table that are on screen, asked for one by one through its Table interface: for
// tables with too many cells to list (a spreadsheet's sheet).

#include <optional>
#include <vector>

#include "platform/x11/accessibility/atspi_facts.h"

namespace quorl {

// The cells on screen within `area` (screen coordinates), row by row: those in the rows and
// columns between the cells at the area's top left and bottom right, at most a screenful. Empty
// when the table does not say which cells are at its corners.
std::vector<AtspiRef> visibleCells(AtspiFacts& facts, NodeFacts& table, const Rect& area);

}  // namespace quorl
