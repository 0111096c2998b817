#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/coordinates.h"
#include "protocol/json.h"

namespace quorl {

// The wire forms of points and rectangles: {"x", "y"} and {"x", "y", "width", "height"}.
JSON toJSON(Point point);
JSON toJSON(const Rect& rect);
// {"x": number, "y": number} with both finite; absent otherwise (other members ignored).
std::optional<Point> pointFrom(const JSON* value);

struct DisplayInfo {
  uint32_t id = 0;
  Rect frame;
  double scale = 1;

  JSON json() const;
  friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;
};

// One on-screen window as the window server lists it; lists are front to back.
struct WindowInfo {
  int32_t pid = 0;
  std::optional<std::string> bundleId;
  std::string ownerName;
  Rect bounds;
  int64_t layer = 0;
  double alpha = 1;
  std::optional<std::string> title;

  friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

struct ScreenshotRecord {
  uint32_t displayId = 0;
  Rect bounds;
  double scale = 1;
  int64_t capturedW = 0;
  int64_t capturedH = 0;
  std::string layoutHash;

  ScreenshotRecord(const DisplayInfo& display, PixelSize size, std::string layoutHash);
  JSON json() const;
  friend bool operator==(const ScreenshotRecord&, const ScreenshotRecord&) = default;
};

// Fingerprint of the display arrangement, independent of list order: 64-bit FNV-1a of
// "id:x,y,width,height@scale" per display sorted by id, joined by ";", as 16 lower-case hex digits.
std::string layoutHash(const std::vector<DisplayInfo>& displays);
// Pixel size of a display's first capture: native pixels, scaled down to at most maxWidth wide.
PixelSize captureSize(const DisplayInfo& display, int64_t maxWidth);
// The size scaled down, keeping its proportions, until its longer side is at most maxEdge and it
// has at most maxPixels pixels; unchanged when it already fits or no bound is given.
PixelSize fitWithin(PixelSize size, std::optional<int64_t> maxEdge, std::optional<int64_t> maxPixels);
// The next smaller size for an encoded image of `bytes` that exceeds maxBytes; absent when it fits.
std::optional<PixelSize> shrunkSize(PixelSize size, int64_t bytes, int64_t maxBytes);
// The display sharing the largest area with rect; ties go to the one listed first.
std::optional<DisplayInfo> displayFor(const Rect& rect, const std::vector<DisplayInfo>& displays);
// The front-most window visible at a point.
std::optional<WindowInfo> topWindow(Point at, const std::vector<WindowInfo>& windows);
// The front-most ordinary (layer 0) visible window of an application in `allowed`. The set type is
// the guard's AllowedSet, spelled out so that geometry does not depend on the guard.
std::optional<WindowInfo> frontWindow(const std::set<std::string, std::less<>>& allowed,
                                      const std::vector<WindowInfo>& windows);

}  // namespace quorl
