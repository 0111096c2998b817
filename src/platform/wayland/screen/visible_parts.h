#pragma once

// Which parts of the windows show on the screen, from their stacking order alone: what a
// screenshot may draw of an allowed window when the compositor can only copy the whole output.

#include <vector>

#include "platform/coordinates.h"

namespace quorl {

// One window as far as covering goes: the area the application draws in and the area it takes
// on the screen, which also covers what lies below (its content with sway's borders and title).
struct StackedWindow {
  Rect content;
  Rect frame;
  bool allowed = false;
};

// The parts of the allowed windows' content that no window in front of them covers, within
// `screen`; `frontToBack` is the stacking order, the front first. The parts do not overlap.
std::vector<Rect> allowedVisibleParts(const std::vector<StackedWindow>& frontToBack, const Rect& screen);

}  // namespace quorl
