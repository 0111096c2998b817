#include "platform/linux/accessibility/atspi_table.h"

#include <algorithm>
#include <string>

#include "platform/linux/accessibility/atspi_visibility.h"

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

// LibreOffice Calc names a cell by its address ("A1") and holds what it shows as its text, which
// it calls editable: each cell is named by both ("A1 Fruit"), as a person sees the sheet.
void nameByContent(AtspiFacts& facts, const std::vector<NodeFacts*>& cells) {
  std::vector<NodeFacts*> asked;
  std::vector<BusCall> calls;
  for (NodeFacts* cell : cells) {
    if (cell->role != atspi_role::tableCell || !(cell->interfaces & atspi_interface::text)) continue;
    asked.push_back(cell);
    calls.push_back(facts.call(cell->ref, ATSPI_DBUS_INTERFACE_TEXT, "GetText", "(s)", g_variant_new("(ii)", 0, -1)));
  }
  std::vector<BusReply> replies = facts.callAll(calls);
  for (size_t i = 0; i < asked.size(); ++i) {
    if (!replies[i].value) continue;
    const std::string content = g_variant_get_string(childValue(replies[i].value.get(), 0).get(), nullptr);
    std::string& name = asked[i]->name;
    if (content.empty() || content == name) continue;
    name = name.empty() ? content : name + " " + content;
  }
}

BusCall cellCall(AtspiFacts& facts, const CellPlace& place) {
  return facts.call(place.table, ATSPI_DBUS_INTERFACE_TABLE, "GetAccessibleAt", "((so))",
                    g_variant_new("(ii)", place.row, place.column));
}

}  // namespace

std::optional<CellPlace> placeOf(AtspiFacts& facts, const NodeFacts& table, const AtspiRef& cell) {
  const std::optional<Cell> found = placesOf(facts, table, {cell}).front();
  if (!found) return std::nullopt;
  CellPlace place{table.ref, found->row, found->column};
  facts.node(cell).place = place;
  return place;
}

std::optional<AtspiRef> cellAt(AtspiFacts& facts, const CellPlace& place) {
  std::vector<BusCall> calls;
  calls.push_back(cellCall(facts, place));
  std::vector<BusReply> replies = facts.callAll(calls);
  if (!replies.front().value) return std::nullopt;
  const AtspiRef cell = refFrom(childValue(replies.front().value.get(), 0).get());
  if (isNullRef(cell)) return std::nullopt;
  facts.inheritShift(cell, place.table);
  facts.node(cell).place = place;
  return cell;
}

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
  std::vector<CellPlace> places;
  for (gint32 row = first.row; row < first.row + rows; ++row) {
    for (gint32 column = first.column; column < first.column + std::min(columns, maxCells); ++column) {
      calls.push_back(cellCall(facts, CellPlace{table.ref, row, column}));
      places.push_back(CellPlace{table.ref, row, column});
    }
  }
  std::vector<BusReply> replies = facts.callAll(calls);
  std::vector<NodeFacts*> cells;
  for (size_t i = 0; i < replies.size(); ++i) {
    if (!replies[i].value) continue;
    const AtspiRef cell = refFrom(childValue(replies[i].value.get(), 0).get());
    if (isNullRef(cell)) continue;
    // A cell lies where its table does: LibreOffice draws both apart from the window's panel.
    facts.inheritShift(cell, table.ref);
    cells.push_back(&facts.node(cell));
    cells.back()->place = places[i];
  }
  facts.readBasics(cells);
  std::erase_if(cells, [](const NodeFacts* cell) { return !cell->basic || !mayBeOnScreen(cell->states); });
  facts.readExtents(cells);
  std::erase_if(cells, [&](const NodeFacts* cell) { return !isOnScreen(cell->role, cell->states, cell->extents, area); });
  nameByContent(facts, cells);
  std::vector<AtspiRef> shown;
  for (const NodeFacts* cell : cells) shown.push_back(cell->ref);
  return shown;
}

}  // namespace quorl
