// "capture" in process on the simulated desktop: a 1440 x 900 display at scale 2, captured at
// 1280 x 800 pixels, of the mail window alone (flat colours) and with the photo viewer's noisy
// window in front of it. The whole command, then its two big parts apart: the simulation painting
// the screenshot, and the PNG encoding of that picture. capture_bench measures the encoding of a
// real screenshot and the Base64 step.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/capture.h"
#include "guard/guard.h"
#include "mail_scene.h"
#include "platform/sim/sim_desktop.h"
#include "protocol/cancellation.h"
#include "screen/png.h"

namespace quorl {
namespace {

constexpr uint32_t mainDisplay = 1;
constexpr PixelSize capturedSize{1280, 800};

const std::vector<std::string> mailAlone{bench::mailApp};
const std::vector<std::string> mailAndPhoto{bench::mailApp, bench::photoApp};

SimDesktop mailDesktop() { return SimDesktop(Scene::load(bench::MailSceneFile::path()), ClockMode::fake); }

Image screenshot(SimDesktop& desktop, const std::vector<std::string>& apps) {
  Image image;
  desktop.screenshot(mainDisplay, apps, capturedSize, [&](Outcome<Image> outcome) {
    image = std::get<Image>(std::move(outcome));
  });
  return image;
}

void BM_Capture(benchmark::State& state, const std::vector<std::string>& apps) {
  SimDesktop desktop = mailDesktop();
  Platform platform = desktop.platform();
  const AllowedSet allowed(apps.begin(), apps.end());
  const Cancellation cancel;
  JSON result;
  for (auto _ : state) result = capture(platform, allowed, cancel);
  const std::string& png = *result.find("png")->asString();
  state.counters["png_bytes"] = static_cast<double>(png.size() / 4 * 3 - std::count(png.end() - 2, png.end(), '='));
  state.counters["capturedW"] = static_cast<double>(*result.find("record")->find("capturedW")->asInt());
}
BENCHMARK_CAPTURE(BM_Capture, mail, mailAlone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Capture, mail_and_photo, mailAndPhoto)->Unit(benchmark::kMillisecond);

void BM_SimScreenshot(benchmark::State& state, const std::vector<std::string>& apps) {
  SimDesktop desktop = mailDesktop();
  for (auto _ : state) benchmark::DoNotOptimize(screenshot(desktop, apps));
}
BENCHMARK_CAPTURE(BM_SimScreenshot, mail, mailAlone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SimScreenshot, mail_and_photo, mailAndPhoto)->Unit(benchmark::kMillisecond);

void BM_PngOfSimScreenshot(benchmark::State& state, const std::vector<std::string>& apps) {
  SimDesktop desktop = mailDesktop();
  const Image image = screenshot(desktop, apps);
  size_t bytes = 0;
  for (auto _ : state) bytes = pngData(image).size();
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_PngOfSimScreenshot, mail, mailAlone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PngOfSimScreenshot, mail_and_photo, mailAndPhoto)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorl
