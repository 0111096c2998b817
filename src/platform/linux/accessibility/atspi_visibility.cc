#include "platform/linux/accessibility/atspi_visibility.h"

#include <algorithm>

#include "platform/linux/accessibility/atspi_roles.h"

namespace quorl {
namespace {

bool opensItsOwnWindow(uint32_t role) { return role == atspi_role::menu || role == atspi_role::popupMenu; }

bool saysNothing(const Rect& extents) { return extents.width < 0 || extents.height < 0; }

// Elements whose frame is the visible part of what they hold.
bool clipsChildren(uint32_t role) {
  return role == atspi_role::scrollPane || role == atspi_role::viewport || role == atspi_role::internalFrame ||
         role == atspi_role::documentWeb || role == atspi_role::documentFrame;
}

}  // namespace

Rect intersection(const Rect& a, const Rect& b) {
  double x = std::max(a.x, b.x);
  double y = std::max(a.y, b.y);
  return Rect{x, y, std::max(0.0, std::min(a.maxX(), b.maxX()) - x), std::max(0.0, std::min(a.maxY(), b.maxY()) - y)};
}

bool mayBeOnScreen(uint64_t states) { return (states & atspi_state::showing) && (states & atspi_state::visible); }

bool isOnScreen(uint32_t role, uint64_t states, const std::optional<Rect>& extents, const std::optional<Rect>& area) {
  if (!mayBeOnScreen(states)) return false;
  if (!extents || saysNothing(*extents)) return true;
  // Zero-size elements (GTK 4's closed info bars) and those parked far off
  // screen (LibreOffice's closed menu items at x = -2147483648) fall out here.
  if (extents->isEmpty()) return false;
  return !area || opensItsOwnWindow(role) || extents->overlap(*area) > 0;
}

std::optional<Rect> areaForChildren(uint32_t role, bool topLevel, const std::optional<Rect>& extents,
                                    const std::optional<Rect>& area) {
  if (opensItsOwnWindow(role)) return std::nullopt;
  if (!topLevel && !clipsChildren(role)) return area;
  if (!extents || saysNothing(*extents)) return topLevel ? std::nullopt : area;
  if (topLevel || !area) return extents;
  return intersection(*area, *extents);
}

}  // namespace quorl
