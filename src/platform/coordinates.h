#pragma once

// The plain values of the desktop's coordinate space that the port and the code above it share:
// points and rectangles in global display points (origin at the top left of the main display,
// y growing downwards), sizes in points and in pixels. No JSON here: the wire forms live with the
// code that writes them (src/screen/geometry.h).

#include <algorithm>
#include <cstdint>

namespace quorl {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  Point center() const { return {x + width * 0.5, y + height * 0.5}; }
  bool isEmpty() const { return width <= 0 || height <= 0; }
  // Half-open: left and top edges inside, right and bottom edges outside.
  bool contains(Point p) const { return x <= p.x && p.x < x + width && y <= p.y && p.y < y + height; }
  // The area both rectangles cover; 0 when they do not meet.
  double overlap(const Rect& other) const {
    double w = std::min(maxX(), other.maxX()) - std::max(x, other.x);
    double h = std::min(maxY(), other.maxY()) - std::max(y, other.y);
    return w > 0 && h > 0 ? w * h : 0;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A size in points (the accessibility "AXSize" value).
struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A size in pixels.
struct PixelSize {
  int64_t width = 0;
  int64_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

}  // namespace quorl
