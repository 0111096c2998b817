// The screenshot of the x11 backend against scrot, on two frames: a full one (gtk3-widget-factory,
// which covers most of the display) and a mostly black one (a small xterm allowed alone: the rest
// of the display is black, as in every capture of a few allowed windows). In process: the pixels
// (allowed windows read from their pixmaps through shared memory, composited, scaled) and the
// pixels as PNG; whole process: the binary started, one "capture", ended, against scrot writing a
// PNG of the same display (scrot takes the whole screen whatever is allowed). Run inside a desktop
// session, at the display size to measure:
//   scripts/x11-session.sh build-x11/bench/x11_capture_bench
//   QUORL_X11_SCREEN=1568x980x24 scripts/x11-session.sh build-x11/bench/x11_capture_bench

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "../tests/fixtures/launched_app.h"
#include "platform/x11/screen/x11_capture.h"
#include "platform/x11/screen/x11_screen_displays.h"
#include "process_usage.h"
#include "protocol/json.h"
#include "screen/png.h"
#include "session.h"

namespace quorl {
namespace {

enum class Frame { full, mostlyBlack };

struct Desktop {
  std::unique_ptr<XConnection> connection = XConnection::open();
  // Before the applications start, as in the backend, so that their pixmaps are there from the
  // start. Each application is known here by its process.
  X11Capture capture{connection.get(), [this](const XWindow& window) -> std::optional<std::string> {
                       if (factory && window.pid == factory->pid()) return "factory";
                       if (terminal && window.pid == terminal->pid()) return "terminal";
                       return std::nullopt;
                     }};
  std::unique_ptr<LaunchedApp> factory = std::make_unique<LaunchedApp>(std::vector<std::string>{"gtk3-widget-factory"});
  std::string factoryId = frontBundleId();
  std::unique_ptr<LaunchedApp> terminal =
      std::make_unique<LaunchedApp>(std::vector<std::string>{"xterm", "-geometry", "80x24+60+60"});
  std::string terminalId = frontBundleId();
  RawDisplay display = readDisplays(*connection).front();

  // The bundle id the binary gives the application in front: the one started last.
  static std::string frontBundleId() {
    Session session(std::vector<std::string>{});
    const JSON facts = JSON::parse(session.request(R"({"id":1,"cmd":"facts"})"));
    const JSON* id = facts.find("result") ? facts.find("result")->find("front") : nullptr;
    if (!id || !id->find("bundleId")) throw std::runtime_error("no application in front: " + facts.write());
    return *id->find("bundleId")->asString();
  }
};

Desktop& desktop() {
  static Desktop instance;
  return instance;
}

Image screenshot(Frame frame, PixelSize size) {
  Desktop& d = desktop();
  std::optional<Outcome<Image>> answer;
  d.capture.screenshot(d.display.id, {frame == Frame::full ? "factory" : "terminal"}, size,
                       [&](Outcome<Image> outcome) { answer = std::move(outcome); });
  if (!answer || !std::holds_alternative<Image>(*answer)) throw std::runtime_error("no screenshot");
  return std::get<Image>(std::move(*answer));
}

PixelSize fullSize() {
  const Rect& bounds = desktop().display.bounds;
  return {static_cast<int64_t>(bounds.width), static_cast<int64_t>(bounds.height)};
}

void BM_X11Screenshot(benchmark::State& state, Frame frame) {
  const PixelSize size = fullSize();
  const double faultsBefore = bench::pageFaults();
  for (auto _ : state) benchmark::DoNotOptimize(screenshot(frame, size));
  state.counters["page_faults"] = (bench::pageFaults() - faultsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_X11Screenshot, full, Frame::full)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_X11Screenshot, mostly_black, Frame::mostlyBlack)->Unit(benchmark::kMillisecond);

void BM_X11ScreenshotScaled(benchmark::State& state) {
  const PixelSize size = fullSize();
  for (auto _ : state) benchmark::DoNotOptimize(screenshot(Frame::full, {size.width * 4 / 5, size.height * 4 / 5}));
}
BENCHMARK(BM_X11ScreenshotScaled)->Unit(benchmark::kMillisecond);

void BM_X11ScreenshotAsPng(benchmark::State& state, Frame frame) {
  const PixelSize size = fullSize();
  size_t bytes = 0;
  const double faultsBefore = bench::pageFaults();
  for (auto _ : state) bytes = pngData(screenshot(frame, size)).size();
  state.counters["page_faults"] = (bench::pageFaults() - faultsBefore) / static_cast<double>(state.iterations());
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_X11ScreenshotAsPng, full, Frame::full)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_X11ScreenshotAsPng, mostly_black, Frame::mostlyBlack)->Unit(benchmark::kMillisecond);

std::string captureRequest(Frame frame, int64_t id) {
  const Desktop& d = desktop();
  return JSON::object({{"id", id},
                       {"cmd", "capture"},
                       {"allowedBundleIds", JSON::array({frame == Frame::full ? d.factoryId : d.terminalId})}})
      .write();
}

// The PNG's size in bytes from the Base64 text of a "capture" answer.
double pngBytes(const std::string& response) {
  const JSON answer = JSON::parse(response);
  const JSON* result = answer.find("result");
  if (!result) throw std::runtime_error("capture failed: " + response.substr(0, 300));
  const std::string& png = *result->find("png")->asString();
  return static_cast<double>(png.size() / 4 * 3 - (png.ends_with("==") ? 2 : png.ends_with("=") ? 1 : 0));
}

// The binary started, one "capture", the binary ended: the peer of a scrot process.
void BM_CaptureBinaryProcess(benchmark::State& state, Frame frame) {
  const std::string request = captureRequest(frame, 1);
  double bytes = 0;
  const double cpuBefore = bench::childCpuMs();
  for (auto _ : state) {
    Session session(std::vector<std::string>{});
    bytes = pngBytes(session.request(request));
  }
  state.counters["png_bytes"] = bytes;
  state.counters["process_cpu_ms"] = (bench::childCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_CaptureBinaryProcess, full, Frame::full)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CaptureBinaryProcess, mostly_black, Frame::mostlyBlack)->Unit(benchmark::kMillisecond)->UseRealTime();

// One "capture" by a binary that is already running: the command's own cost and the response line.
void BM_CaptureBinaryRequest(benchmark::State& state, Frame frame) {
  Session session(std::vector<std::string>{});
  int64_t id = 1;
  double bytes = 0;
  for (auto _ : state) bytes = pngBytes(session.request(captureRequest(frame, id++)));
  state.counters["png_bytes"] = bytes;
}
BENCHMARK_CAPTURE(BM_CaptureBinaryRequest, full, Frame::full)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CaptureBinaryRequest, mostly_black, Frame::mostlyBlack)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: scrot writing a PNG of the same display, a whole process.
void BM_ScrotProcess(benchmark::State& state) {
  desktop();
  const std::string path = "/tmp/quorl-x11-capture-bench.png";
  const double cpuBefore = bench::childCpuMs();
  for (auto _ : state) {
    if (runProgram({"scrot", "-o", path}) != 0) throw std::runtime_error("scrot failed");
  }
  state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.counters["process_cpu_ms"] = (bench::childCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScrotProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quorl
