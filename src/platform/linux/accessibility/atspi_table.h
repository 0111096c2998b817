#pragma once

// The cells of a table that are on screen, asked for one by one through its Table interface: for
// tables with too many cells to list (a spreadsheet's sheet).

#include <optional>
#include <vector>

#include "platform/linux/accessibility/atspi_facts.h"

namespace quorl {

// The cells on screen within `area` (screen coordinates), row by row: those in the rows and
// columns between the cells at the area's top left and bottom right, at most a screenful. Empty
// when the table does not say which cells are at its corners.
// Each cell's place is entered in its facts.
std::vector<AtspiRef> visibleCells(AtspiFacts& facts, NodeFacts& table, const Rect& area);

// The place of a cell in its table, entered in the cell's facts; absent when the table does not
// tell it.
std::optional<CellPlace> placeOf(AtspiFacts& facts, const NodeFacts& table, const AtspiRef& cell);

// The cell now at a place: a cell object may be gone since it was read. Absent when the table
// does not answer.
std::optional<AtspiRef> cellAt(AtspiFacts& facts, const CellPlace& place);

}  // namespace quorl
