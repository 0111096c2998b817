#pragma once

// The "capture" command: a PNG of the display that shows the frontmost window of an allowed
// application, through a filter that includes only the allowed applications, at most 1280
// pixels wide and 3,932,160 bytes, with the record that relates it to screen points.

#include "guard/guard.h"
#include "platform/platform.h"
#include "protocol/cancellation.h"
#include "protocol/json.h"

namespace quorl {

inline constexpr int64_t captureMaxWidth = 1280;
inline constexpr int64_t captureMaxBytes = 3932160;

// {"png": Base64, "record": ScreenshotRecord JSON, "app"?}. Throws Refused or HelperError.
JSON capture(Platform& platform, const AllowedSet& allowed, const Cancellation& cancel);

}  // namespace quorl
