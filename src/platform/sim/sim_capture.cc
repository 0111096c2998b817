#include <algorithm>
#include <cmath>

#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_target.h"

namespace quorl {
namespace {

// Deterministic noise, so that a noisy window gives the same image every time.
uint32_t noise(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x9e3779b1u ^ y * 0x85ebca77u ^ seed * 0xc2b2ae3du;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  return h;
}

uint8_t blend(uint8_t over, uint8_t under, double alpha) {
  return static_cast<uint8_t>(std::lround(over * alpha + under * (1 - alpha)));
}

}  // namespace

void SimDesktop::shareableContent(std::function<void(Outcome<ShareableContent>)> done) {
  Outcome<ShareableContent> outcome = PlatformError{};
  {
    std::lock_guard lock(mutex_);
    record("shareable content");
    if (auto fault = faults_.find(AsyncCall::shareableContent); fault != faults_.end()) {
      if (fault->second.stalls) return;
      outcome = PlatformError{fault->second.error};
    } else {
      ShareableContent content;
      for (const SimDisplay& display : scene_.displays) {
        if (display.capturable) content.displayIds.push_back(display.id);
      }
      for (const SimApp& app : scene_.apps) {
        if (app.running && !app.terminated && app.shareable && app.bundleId) content.bundleIds.push_back(*app.bundleId);
      }
      outcome = std::move(content);
    }
  }
  done(std::move(outcome));
}

void SimDesktop::screenshot(uint32_t displayId, const std::vector<std::string>& bundleIds, PixelSize size,
                            std::function<void(Outcome<Image>)> done) {
  Outcome<Image> outcome = PlatformError{};
  {
    std::lock_guard lock(mutex_);
    std::string apps;
    for (const std::string& id : bundleIds) apps += (apps.empty() ? "" : ", ") + id;
    record("screenshot display " + std::to_string(displayId) + " " + std::to_string(size.width) + "x" +
           std::to_string(size.height) + " of " + (apps.empty() ? "nothing" : apps));
    auto display = std::ranges::find_if(scene_.displays, [&](const SimDisplay& d) { return d.id == displayId; });
    if (auto fault = faults_.find(AsyncCall::screenshot); fault != faults_.end()) {
      if (fault->second.stalls) return;
      outcome = PlatformError{fault->second.error};
    } else if (display == scene_.displays.end() || !display->capturable) {
      outcome = PlatformError{"display " + std::to_string(displayId) + " cannot be captured"};
    } else if (size.width < 1 || size.height < 1 || size.width > 16384 || size.height > 16384) {
      outcome = PlatformError{"invalid screenshot size"};
    } else {
      outcome = render(*display, bundleIds, size);
    }
  }
  done(std::move(outcome));
}

Image SimDesktop::render(const SimDisplay& display, const std::vector<std::string>& bundleIds, PixelSize size) {
  Image image{size.width, size.height, {}};
  image.rgba.assign(static_cast<size_t>(size.width * size.height * 4), 0);
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;  // an opaque black desktop
  double sx = size.width / display.frame.width;
  double sy = size.height / display.frame.height;
  auto column = [&](double x) { return std::clamp<int64_t>(std::llround((x - display.frame.x) * sx), 0, size.width); };
  auto row = [&](double y) { return std::clamp<int64_t>(std::llround((y - display.frame.y) * sy), 0, size.height); };
  // Back to front, so that front windows paint over those behind them.
  for (auto window = scene_.windows.rbegin(); window != scene_.windows.rend(); ++window) {
    const SimApp* app = appOf(**window);
    if (!visible(**window) || !app || !app->bundleId ||
        std::ranges::find(bundleIds, *app->bundleId) == bundleIds.end()) {
      continue;
    }
    const Fill& fill = (*window)->fill;
    double alpha = std::clamp((*window)->alpha, 0.0, 1.0) * fill.colour.a / 255;
    auto seed = static_cast<uint32_t>(window - scene_.windows.rbegin());
    const Rect& bounds = (*window)->bounds;
    for (int64_t y = row(bounds.y); y < row(bounds.maxY()); ++y) {
      for (int64_t x = column(bounds.x); x < column(bounds.maxX()); ++x) {
        uint8_t* pixel = &image.rgba[static_cast<size_t>((y * size.width + x) * 4)];
        Colour colour = fill.colour;
        if (fill.noise) {
          uint32_t n = noise(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed);
          colour = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16), 255};
        }
        pixel[0] = blend(colour.r, pixel[0], alpha);
        pixel[1] = blend(colour.g, pixel[1], alpha);
        pixel[2] = blend(colour.b, pixel[2], alpha);
      }
    }
  }
  return image;
}

}  // namespace quorl
