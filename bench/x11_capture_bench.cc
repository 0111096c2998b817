// The screenshot of the x11 backend in process (allowed windows read from their pixmaps through
// shared memory, composited, scaled, PNG-encoded) against scrot taking the same display, a whole
// process. Run inside a desktop session: scripts/x11-session.sh build-x11/bench/x11_capture_bench

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

#include "../tests/fixtures/launched_app.h"
#include "platform/x11/x11_capture.h"
#include "platform/x11/x11_screen_displays.h"
#include "screen/png.h"

namespace quorl {
namespace {

struct Desktop {
  std::unique_ptr<XConnection> connection = XConnection::open();
  // Before the application starts, as in the backend, so that its pixmap is there from the start.
  X11Capture capture{connection.get(), [](const XWindow& window) -> std::optional<std::string> {
                       if (window.applicationId) return window.applicationId;
                       return window.wmClass;
                     }};
  LaunchedApp factory{{"gtk3-widget-factory"}};
  RawDisplay display = readDisplays(*connection).front();
  std::string bundleId = factory.window().applicationId.value_or(factory.window().wmClass);
};

Desktop& desktop() {
  static Desktop instance;
  return instance;
}

Image screenshot(PixelSize size) {
  Desktop& d = desktop();
  std::optional<Outcome<Image>> answer;
  d.capture.screenshot(d.display.id, {d.bundleId}, size, [&](Outcome<Image> outcome) { answer = std::move(outcome); });
  if (!answer || !std::holds_alternative<Image>(*answer)) throw std::runtime_error("no screenshot");
  return std::get<Image>(std::move(*answer));
}

PixelSize fullSize() {
  const Rect& bounds = desktop().display.bounds;
  return {static_cast<int64_t>(bounds.width), static_cast<int64_t>(bounds.height)};
}

void BM_X11Screenshot(benchmark::State& state) {
  const PixelSize size = fullSize();
  for (auto _ : state) benchmark::DoNotOptimize(screenshot(size));
}
BENCHMARK(BM_X11Screenshot)->Unit(benchmark::kMillisecond);

void BM_X11ScreenshotScaled(benchmark::State& state) {
  const PixelSize size = fullSize();
  for (auto _ : state) benchmark::DoNotOptimize(screenshot({size.width * 4 / 5, size.height * 4 / 5}));
}
BENCHMARK(BM_X11ScreenshotScaled)->Unit(benchmark::kMillisecond);

void BM_X11ScreenshotAsPng(benchmark::State& state) {
  const PixelSize size = fullSize();
  size_t bytes = 0;
  for (auto _ : state) bytes = pngData(screenshot(size)).size();
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_X11ScreenshotAsPng)->Unit(benchmark::kMillisecond);

// The peer: scrot writing a PNG of the same display.
void BM_Scrot(benchmark::State& state) {
  desktop();
  for (auto _ : state) {
    if (runProgram({"scrot", "-o", "/tmp/quorl-x11-capture-bench.png"}) != 0) throw std::runtime_error("scrot failed");
  }
}
BENCHMARK(BM_Scrot)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorl
