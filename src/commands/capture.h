#pragma once

// The "capture" command: a PNG of the display that shows the frontmost window of an allowed
// application, through a filter that includes only the allowed applications, at most 1280
// pixels wide and 3,932,160 bytes, with the record that relates it to screen points.

#include <cstdint>
#include <optional>

#include "guard/guard.h"
#include "platform/platform.h"
#include "protocol/cancellation.h"
#include "protocol/json.h"

namespace quorl {

inline constexpr int64_t captureMaxWidth = 1280;
inline constexpr int64_t captureMaxBytes = 3932160;

// Bounds a request may add to the ones above, for hosts that take smaller images: the longest
// side and the pixel count of the image, and the PNG's bytes. They only ever tighten.
struct CaptureLimits {
  std::optional<int64_t> maxEdge;
  std::optional<int64_t> maxPixels;
  std::optional<int64_t> maxBytes;
};

// {"png": Base64, "record": ScreenshotRecord JSON, "app"?}. Throws Refused or HelperError.
JSON capture(Platform& platform, const AllowedSet& allowed, const Cancellation& cancel,
             const CaptureLimits& limits = {});

}  // namespace quorl
