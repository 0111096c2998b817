#include "platform/x11/accessibility/atspi_table.h"

#include <algorithm>

#include "platform/x11/accessibility/atspi_visibility.h"

namespace quorl {
namespace {

// At most this many cells are asked for: a full-screen sheet at its smallest zoom shows fewer.
constexpr int maxCells = 4000;

struct Cell {
  gint32 row;
  gint32 column;
};

// The row and column of each cell, asked of the table by the cells' indices; absent where the
// table does not answer.
std::vector<std::optional<Cell>> placesOf(AtspiFacts& facts, const NodeFacts& table,
                                          const std::vector<std::optional<AtspiRef>>& cells) {
  std::vector<BusCall> indexCalls;
  for (const std::optional<AtspiRef>& cell : cells) {
    indexCalls.push_back(facts.call(cell.value_or(table.ref), ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetIndexInParent", "(i)"));
  }
  std::vector<BusReply> indices = facts.callAll(indexCalls);
  std::vector<BusCall> placeCalls;
  for (const BusReply& index : indices) {
    gint32 at = -1;
    if (index.value) g_variant_get(index.value.get(), "(i)", &at);
    placeCalls.push_back(facts.call(table.ref, ATSPI_DBUS_INTERFACE_TABLE, "GetRowAtIndex", "(i)", g_variant_new("(i)", at)));
    placeCalls.push_back(facts.call(table.ref, ATSPI_DBUS_INTERFACE_TABLE, "GetColumnAtIndex", "(i)", g_variant_new("(i)", at)));
  }
  std::vector<BusReply> places = facts.callAll(placeCalls);
  std::vector<std::optional<Cell>> found(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    if (!cells[i] || isNullRef(*cells[i]) || !places[2 * i].value || !places[2 * i + 1].value) continue;
    Cell cell{};
    g_variant_get(places[2 * i].value.get(), "(i)", &cell.row);
    g_variant_get(places[2 * i + 1].value.get(), "(i)", &cell.column);
    if (cell.row >= 0 && cell.column >= 0) found[i] = cell;
  }
  return found;
}

}  // namespace

std::vector<AtspiRef> visibleCells(AtspiFacts& facts, NodeFacts& table, const Rect& area) {
  if (area.isEmpty()) return {};
  const std::vector<std::optional<Cell>> corners =
      placesOf(facts, table,
               {facts.childAt(table.ref, Point{area.x + 1, area.y + 1}),
                facts.childAt(table.ref, Point{area.maxX() - 1, area.maxY() - 1})});
  if (!corners[0] || !corners[1]) return {};
  const Cell first = *corners[0];
  const gint32 columns = corners[1]->column - first.column + 1;
  if (columns <= 0 || corners[1]->row < first.row) return {};
  const gint32 rows = std::min(corners[1]->row - first.row + 1, std::max(1, maxCells / columns));

  std::vector<BusCall> calls;
  for (gint32 row = first.row; row < first.row + rows; ++row) {
    for (gint32 column = first.column; column < first.column + std::min(columns, maxCells); ++column) {
      calls.push_back(facts.call(table.ref, ATSPI_DBUS_INTERFACE_TABLE, "GetAccessibleAt", "((so))",
                                 g_variant_new("(ii)", row, column)));
    }
  }
  std::vector<BusReply> replies = facts.callAll(calls);
  std::vector<NodeFacts*> cells;
  for (const BusReply& reply : replies) {
    if (!reply.value) continue;
    const AtspiRef cell = refFrom(childValue(reply.value.get(), 0).get());
    if (isNullRef(cell)) continue;
    // A cell lies where its table does: LibreOffice draws both apart from the window's panel.
    facts.inheritShift(cell, table.ref);
    cells.push_back(&facts.node(cell));
  }
  facts.readStates(cells);
  std::erase_if(cells, [](const NodeFacts* cell) { return !mayBeOnScreen(cell->states); });
  facts.readExtents(cells);
  std::vector<AtspiRef> shown;
  for (const NodeFacts* cell : cells) {
    if (isOnScreen(atspi_role::tableCell, cell->states, cell->extents, area)) shown.push_back(cell->ref);
  }
  return shown;
}

}  // namespace quorl
