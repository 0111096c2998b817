// "read" of the windows of real applications — the test page in Firefox ESR and in Chromium, the
// document in LibreOffice Writer, the Qt 5 window — against a pyatspi walk of the same window, whole
// process against whole process: the binary started, asked to read and ended, and a Python
// process started, walking (role, name, states and extents of every element) and ended. The
// applications are those of tests/x11_apps, started once. Run inside a desktop session:
//   scripts/x11-session.sh build/release/bench/x11_real_apps_bench

#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/x11_apps/real_apps.h"
#include "protocol/json.h"

namespace quorl {
namespace {

// The application started and its window read once, so that the first measured read finds its
// tree built (a browser builds it on the first reader's demand).
const LaunchedApp& readyApp(RealApp app) {
  const LaunchedApp& launched = RealApps::shared().start(app);
  static std::map<RealApp, bool> ready;
  if (!ready[app]) {
    Desktop desktop;
    desktop.outlineWith(setupOf(app).bundleId, setupOf(app).readyText, 120);
    ready[app] = true;
  }
  return launched;
}

// The binary started, one "read" of the application's window, the binary ended.
void BM_ReadBinaryProcess(benchmark::State& state, RealApp app) {
  readyApp(app);
  const std::string request =
      R"({"id":1,"cmd":"read","maxChars":200000,"allowedBundleIds":[")" + std::string(setupOf(app).bundleId) + R"("]})";
  size_t refs = 0;
  for (auto _ : state) {
    Session session(std::vector<std::string>{});
    const JSON response = JSON::parse(session.request(request));
    const JSON* result = response.find("result");
    if (!result) throw std::runtime_error("read failed: " + response.write());
    refs = static_cast<size_t>(*result->find("refs")->asDouble());
  }
  state.counters["refs"] = static_cast<double>(refs);
}

// A Python process started, walking the application's active window with pyatspi, ended.
void BM_PyatspiWalkProcess(benchmark::State& state, RealApp app) {
  const LaunchedApp& launched = readyApp(app);
  std::string elements;
  for (auto _ : state) elements = atspiTruth({"walk", std::to_string(*launched.window().pid)});
  state.counters["elements"] = std::stod(elements);
}

#define REAL_APP_BENCHMARKS(label, app)                                                                        \
  BENCHMARK_CAPTURE(BM_ReadBinaryProcess, label, app)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5); \
  BENCHMARK_CAPTURE(BM_PyatspiWalkProcess, label, app)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)

REAL_APP_BENCHMARKS(Firefox, RealApp::firefox);
REAL_APP_BENCHMARKS(Chromium, RealApp::chromium);
REAL_APP_BENCHMARKS(Writer, RealApp::writer);
REAL_APP_BENCHMARKS(Qt, RealApp::qt);

}  // namespace
}  // namespace quorl
