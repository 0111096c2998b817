#include "screen/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/number_text.h"

namespace quorl {

std::optional<Point> pointFrom(const JSON* value) {
  if (value == nullptr) return std::nullopt;
  const JSON* x = value->find("x");
  const JSON* y = value->find("y");
  if (x == nullptr || y == nullptr) return std::nullopt;
  std::optional<double> px = x->asDouble();
  std::optional<double> py = y->asDouble();
  if (!px || !py || !std::isfinite(*px) || !std::isfinite(*py)) return std::nullopt;
  return Point{*px, *py};
}

JSON toJSON(Point point) { return JSON::object({{"x", point.x}, {"y", point.y}}); }

JSON toJSON(const Rect& rect) {
  return JSON::object({{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}});
}

JSON DisplayInfo::json() const { return JSON::object({{"id", id}, {"frame", toJSON(frame)}, {"scale", scale}}); }

ScreenshotRecord::ScreenshotRecord(const DisplayInfo& display, PixelSize size, std::string layoutHash)
    : displayId(display.id),
      bounds(display.frame),
      scale(display.scale),
      capturedW(size.width),
      capturedH(size.height),
      layoutHash(std::move(layoutHash)) {}

JSON ScreenshotRecord::json() const {
  return JSON::object({{"displayId", displayId},
                       {"bounds", toJSON(bounds)},
                       {"scale", scale},
                       {"capturedW", capturedW},
                       {"capturedH", capturedH},
                       {"layoutHash", layoutHash}});
}

std::string layoutHash(const std::vector<DisplayInfo>& displays) {
  std::vector<DisplayInfo> sorted = displays;
  std::ranges::stable_sort(sorted, {}, &DisplayInfo::id);
  std::string text;
  for (const DisplayInfo& display : sorted) {
    if (!text.empty()) text += ';';
    text += std::to_string(display.id) + ':' + fmt(display.frame.x) + ',' + fmt(display.frame.y) + ',' +
            fmt(display.frame.width) + ',' + fmt(display.frame.height) + '@' + fmt(display.scale);
  }
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : text) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

PixelSize captureSize(const DisplayInfo& display, int64_t maxWidth) {
  // A scale below 1 never shrinks the image below the display's point size.
  double factorToPixels = display.scale > 1 ? display.scale : 1;
  double pw = std::max(display.frame.width * factorToPixels, 1.0);
  double ph = std::max(display.frame.height * factorToPixels, 1.0);
  double factor = std::min(static_cast<double>(maxWidth) / pw, 1.0);
  auto side = [factor](double pixels) { return std::max<int64_t>(1, static_cast<int64_t>(std::round(pixels * factor))); };
  return {side(pw), side(ph)};
}

PixelSize fitWithin(PixelSize size, std::optional<int64_t> maxEdge, std::optional<int64_t> maxPixels) {
  const auto width = static_cast<double>(size.width);
  const auto height = static_cast<double>(size.height);
  double factor = 1;
  if (maxEdge) factor = std::min(factor, static_cast<double>(*maxEdge) / std::max(width, height));
  if (maxPixels) factor = std::min(factor, std::sqrt(static_cast<double>(*maxPixels) / (width * height)));
  if (factor >= 1) return size;
  // Rounded down, so that neither bound is passed by rounding; the hair added keeps an exact fit
  // (2880 pixels at 1568/2880) from coming out one pixel short.
  auto side = [factor](double pixels) {
    return std::max<int64_t>(1, static_cast<int64_t>(std::floor(pixels * factor + 1e-6)));
  };
  return {side(width), side(height)};
}

std::optional<PixelSize> shrunkSize(PixelSize size, int64_t bytes, int64_t maxBytes) {
  if (bytes <= 0 || bytes <= maxBytes) return std::nullopt;
  // A negative budget counts as 0 so that the square root stays defined.
  double factor = std::sqrt(static_cast<double>(std::max<int64_t>(maxBytes, 0)) / static_cast<double>(bytes)) * 0.9;
  auto side = [factor](int64_t pixels) {
    return std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(pixels) * factor));
  };
  return PixelSize{side(size.width), side(size.height)};
}

std::optional<DisplayInfo> displayFor(const Rect& rect, const std::vector<DisplayInfo>& displays) {
  const DisplayInfo* best = nullptr;
  double bestOverlap = 0;
  for (const DisplayInfo& display : displays) {
    double area = rect.overlap(display.frame);
    if (area > bestOverlap) {
      best = &display;
      bestOverlap = area;
    }
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

// The Dock's own window level; Dock windows there are not what the person sees as "under" a point.
constexpr int64_t dockLayer = 20;

std::optional<WindowInfo> topWindow(Point at, const std::vector<WindowInfo>& windows) {
  for (const WindowInfo& window : windows) {
    if (window.alpha > 0 && window.ownerName != "Window Server" && window.bounds.width > 0 &&
        window.bounds.height > 0 && window.bounds.contains(at) &&
        !(window.ownerName == "Dock" && window.layer == dockLayer)) {
      return window;
    }
  }
  return std::nullopt;
}

std::optional<WindowInfo> frontWindow(const std::set<std::string, std::less<>>& allowed,
                                      const std::vector<WindowInfo>& windows) {
  for (const WindowInfo& window : windows) {
    if (window.layer == 0 && window.alpha > 0 && window.bounds.width > 0 && window.bounds.height > 0 &&
        window.bundleId && allowed.contains(*window.bundleId)) {
      return window;
    }
  }
  return std::nullopt;
}

}  // namespace quorl
