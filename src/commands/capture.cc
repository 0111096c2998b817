#include "commands/capture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "apps/blocking.h"
#include "apps/sys.h"
#include "protocol/helper_error.h"
#include "protocol/refused.h"
#include "screen/base64.h"
#include "screen/geometry.h"
#include "screen/png.h"

namespace quorl {

namespace {

constexpr double queryTimeout = 10;
constexpr double screenshotTimeout = 10;
constexpr int maxScreenshots = 4;

}  // namespace

JSON capture(Platform& platform, const AllowedSet& allowed, const Cancellation& cancel,
             const CaptureLimits& limits) {
  if (!platform.windowServer.screenCaptureAllowed()) {
    throw Refused(Refusal::permissionMissing("screen_recording"), "Screen Recording is off");
  }
  if (Sys::screenLocked(platform.windowServer)) {
    throw Refused(Refusal::screenLocked(), "the screen is locked");
  }
  const std::vector<WindowInfo> windows = Sys::windows(platform.windowServer, platform.workspace);
  const std::vector<DisplayInfo> displays = Sys::displays(platform.windowServer);
  const std::optional<WindowInfo> front = frontWindow(allowed, windows);
  const std::optional<DisplayInfo> display = front ? displayFor(front->bounds, displays) : std::nullopt;
  if (!display) throw Refused(Refusal::noApp(), "no allowed app has a window on screen");

  const ShareableContent content = blocking<ShareableContent>(
      platform.clock, queryTimeout, [&](auto done) { platform.screenCapture.shareableContent(std::move(done)); });
  if (std::find(content.displayIds.begin(), content.displayIds.end(), display->id) == content.displayIds.end()) {
    throw HelperError(HelperError::Code::failed, "display " + std::to_string(display->id) + " is not capturable");
  }
  std::vector<std::string> apps;
  for (const auto& bundleId : content.bundleIds) {
    if (allowed.contains(bundleId)) apps.push_back(bundleId);
  }
  if (apps.empty()) throw Refused(Refusal::noApp(), "no allowed app is running");

  PixelSize size = fitWithin(captureSize(*display, captureMaxWidth), limits.maxEdge, limits.maxPixels);
  const int64_t maxBytes = std::min(captureMaxBytes, limits.maxBytes.value_or(captureMaxBytes));
  for (int attempt = 1;; ++attempt) {
    cancel.check();
    const Image image = blocking<Image>(platform.clock, screenshotTimeout, [&](auto done) {
      platform.screenCapture.screenshot(display->id, apps, size, std::move(done));
    });
    const std::vector<uint8_t> png = pngData(image);
    const auto bytes = static_cast<int64_t>(png.size());
    const std::optional<PixelSize> next = shrunkSize(size, bytes, maxBytes);
    if (!next) {
      JSON result = JSON::object({{"png", base64(png)},
                                  {"record", ScreenshotRecord(*display, size, layoutHash(displays)).json()}});
      if (auto app = Sys::appRef(platform.workspace, front->pid)) result.set("app", app->json());
      return result;
    }
    if (attempt == maxScreenshots) {
      throw HelperError(HelperError::Code::failed,
                        "the screenshot stayed over " + std::to_string(maxBytes) + " bytes");
    }
    size = *next;
  }
}

}  // namespace quorl
