// "read" of a large GTK window (the fixture application with 3800 buttons in 190 rows: about 4000
// accessibles) against a pyatspi walk of the same window, whole process against whole process:
// the binary started, asked to read and ended, and a Python process started, walking and ended.
// The in-process read (the fast read from the application's cache) and the plain walk through the
// same port show where the time goes. Run inside a desktop session:
//   scripts/x11-session.sh build-x11/bench/x11_read_bench

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/fixtures/launched_app.h"
#include "../tests/fixtures/plain_walk.h"
#include "../tests/fixtures/no_running_applications.h"
#include "accessibility/ax_reader.h"
#include "platform/x11/atspi_accessibility.h"
#include "protocol/cancellation.h"
#include "protocol/json.h"
#include "session.h"

namespace quorl {
namespace {

constexpr int buttons = 3800;
constexpr OutlineCaps caps{.maxDepth = 60, .maxNodes = 20000, .maxChars = 1000000};

// The pyatspi walk: what the read asks of every element (role, name, description, states,
// children), one call at a time, as a pyatspi client does.
constexpr const char* pyatspiWalk = R"(
import sys, pyatspi
def walk(node):
    count = 1
    node.getRole(); node.name; node.description; node.getState()
    for child in node:
        if child is not None:
            count += walk(child)
    return count
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == "fixture_app.py":
        for window in app:
            print(walk(window))
)";

class Fixture {
 public:
  LaunchedApp app{{"/usr/bin/python3", QUORL_SOURCE_DIR "/tests/fixtures/x11/fixture_app.py", "--grid",
                   std::to_string(buttons)}};
  AtspiAccessibility accessibility{[](Point) { return std::nullopt; }, [](int32_t) { return false; },
                                   [] { return std::optional<int32_t>(); }, [] { return std::vector<XWindow>(); }};
  NoRunningApplications workspace;
  AXReader reader{accessibility, workspace};
  Element window = reader.window(app.pid());
};

Fixture& fixture() {
  static Fixture instance;
  if (!instance.window) throw std::runtime_error("the fixture's window is not on the accessibility bus");
  return instance;
}

int64_t countNodes(const AXNode& node) {
  int64_t count = 1;
  for (const AXNode& child : node.children) count += countNodes(child);
  return count;
}

void BM_ReadInProcess(benchmark::State& state) {
  Fixture& f = fixture();
  int64_t nodes = 0;
  for (auto _ : state) nodes = countNodes(f.reader.tree(f.window, caps, Cancellation()));
  state.counters["elements"] = static_cast<double>(nodes);
}
BENCHMARK(BM_ReadInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWalkInProcess(benchmark::State& state) {
  Fixture& f = fixture();
  PlainWalk plain(f.accessibility);
  AXReader reader(plain, f.workspace);
  int64_t nodes = 0;
  for (auto _ : state) nodes = countNodes(reader.tree(f.window, caps, Cancellation()));
  state.counters["elements"] = static_cast<double>(nodes);
}
BENCHMARK(BM_PlainWalkInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The binary started, one "read" of the fixture's window, the binary ended.
void BM_ReadBinaryProcess(benchmark::State& state) {
  fixture();
  const std::string request = R"({"id":1,"cmd":"read","allowedBundleIds":["org.quorl.Fixture"]})";
  size_t bytes = 0;
  for (auto _ : state) {
    Session session(std::vector<std::string>{});
    const JSON response = JSON::parse(session.request(request));
    if (!response.find("result")) throw std::runtime_error("read failed: " + response.write());
    bytes = response.write().size();
  }
  state.counters["response_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReadBinaryProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// One "read" of the fixture's window by a binary that is already running.
void BM_ReadBinaryRequest(benchmark::State& state) {
  fixture();
  Session session(std::vector<std::string>{});
  int64_t id = 1;
  for (auto _ : state) {
    const JSON response = JSON::parse(session.request(
        R"({"id":)" + std::to_string(id++) + R"(,"cmd":"read","allowedBundleIds":["org.quorl.Fixture"]})"));
    if (!response.find("result")) throw std::runtime_error("read failed: " + response.write());
  }
}
BENCHMARK(BM_ReadBinaryRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

// A Python process started, walking the fixture's window with pyatspi, ended.
void BM_PyatspiWalkProcess(benchmark::State& state) {
  fixture();
  for (auto _ : state) {
    if (runProgram({"/usr/bin/python3", "-c", pyatspiWalk}) != 0) throw std::runtime_error("the pyatspi walk failed");
  }
}
BENCHMARK(BM_PyatspiWalkProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace quorl
