#include "platform/wayland/screen/visible_parts.h"

#include <algorithm>

namespace quorl {

namespace {

Rect intersection(const Rect& a, const Rect& b) {
  const double x = std::max(a.x, b.x);
  const double y = std::max(a.y, b.y);
  return Rect{x, y, std::max(0.0, std::min(a.maxX(), b.maxX()) - x), std::max(0.0, std::min(a.maxY(), b.maxY()) - y)};
}

// `from` less `cut`, as up to four rectangles: the bands above and below the cut, then the parts
// left and right of it between them.
void subtract(const Rect& from, const Rect& cut, std::vector<Rect>& out) {
  const Rect overlap = intersection(from, cut);
  if (overlap.isEmpty()) {
    out.push_back(from);
    return;
  }
  const Rect pieces[] = {
      {from.x, from.y, from.width, overlap.y - from.y},
      {from.x, overlap.maxY(), from.width, from.maxY() - overlap.maxY()},
      {from.x, overlap.y, overlap.x - from.x, overlap.height},
      {overlap.maxX(), overlap.y, from.maxX() - overlap.maxX(), overlap.height},
  };
  for (const Rect& piece : pieces) {
    if (!piece.isEmpty()) out.push_back(piece);
  }
}

}  // namespace

std::vector<Rect> allowedVisibleParts(const std::vector<StackedWindow>& frontToBack, const Rect& screen) {
  std::vector<Rect> parts;
  for (size_t i = 0; i < frontToBack.size(); ++i) {
    if (!frontToBack[i].allowed) continue;
    std::vector<Rect> shown{intersection(frontToBack[i].content, screen)};
    for (size_t front = 0; front < i && !shown.empty(); ++front) {
      std::vector<Rect> left;
      for (const Rect& part : shown) subtract(part, frontToBack[front].frame, left);
      shown = std::move(left);
    }
    for (const Rect& part : shown) {
      if (!part.isEmpty()) parts.push_back(part);
    }
  }
  return parts;
}

}  // namespace quorl
