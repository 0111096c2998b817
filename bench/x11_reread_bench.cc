// Re-reads of an unchanged window against fresh reads, in process: the GTK 3 fixture with 3400
// small labels on screen (about 3700 elements), read as the read command reads it (the window
// found, its tree read, the outline rendered). A fresh read is made by a port that has kept
// nothing; a re-read by one that keeps the tree of its last read. The memory case makes 10,000
// re-reads and reports the resident memory before and after. Run inside a desktop session:
//   scripts/x11-session.sh build-x11/bench/x11_reread_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../tests/fixtures/changing_app.h"
#include "../tests/fixtures/no_running_applications.h"
#include "accessibility/ax_reader.h"
#include "accessibility/outline.h"
#include "platform/linux/accessibility/atspi_accessibility.h"
#include "platform/x11/base/window_list.h"
#include "platform/x11/base/x_connection.h"
#include "protocol/cancellation.h"

namespace quorl {
namespace {

constexpr int labels = 3400;
constexpr OutlineCaps caps{.maxDepth = 40, .maxNodes = 4000, .maxChars = 1000000};

// The port wired to the window server as the process wires it.
struct Port {
  std::unique_ptr<XConnection> connection = XConnection::open();
  AtspiAccessibility accessibility{[](Point) { return std::nullopt; }, [](int32_t) { return false; },
                                   [] { return std::optional<int32_t>(); },
                                   [this] { return windowRecords(*connection); }};
  NoRunningApplications workspace;
  AXReader reader{accessibility, workspace};
};

ChangingApp& app() {
  static ChangingApp instance(labels);
  return instance;
}

// Answers the outline's line count.
size_t readOutline(Port& port) {
  Element window = port.reader.window(app().pid());
  for (int attempt = 0; attempt < 20 && !window; ++attempt) {
    // A loaded machine: the fixture may have been too slow for one call.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    window = port.reader.window(app().pid());
  }
  if (!window) throw std::runtime_error("the fixture's window is not on the accessibility bus");
  const AXNode root = port.reader.tree(window, caps, Cancellation());
  const std::string text = renderOutline(root, "Changing Fixture", caps).text;
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A port that listens, after the fixture has said something to it: its reads may be kept.
std::unique_ptr<Port> keepingPort() {
  auto port = std::make_unique<Port>();
  if (!port->accessibility.isTrusted()) throw std::runtime_error("no accessibility bus");
  static int renames = 0;
  app().command("rename Tick " + std::to_string(++renames));
  // Until a read is kept: on a busy machine the fixture may still be telling of the change.
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const uint64_t served = port->accessibility.treeReadsFromCache();
    readOutline(*port);
    readOutline(*port);
    if (port->accessibility.treeReadsFromCache() > served) return port;
  }
  throw std::runtime_error("no read of the unchanged window was kept");
}

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  double size = 0;
  double resident = 0;
  statm >> size >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_FreshRead(benchmark::State& state) {
  app();
  size_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A port that has kept nothing (the fixture has said nothing to it, so it keeps nothing either).
    auto port = std::make_unique<Port>();
    port->accessibility.isTrusted();
    state.ResumeTiming();
    lines = readOutline(*port);
    state.PauseTiming();
    if (port->accessibility.treeReadsFromCache() != 0) throw std::runtime_error("a fresh read was served");
    port.reset();
    state.ResumeTiming();
  }
  state.counters["outline_lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_FreshRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ReReadUnchanged(benchmark::State& state) {
  std::unique_ptr<Port> port = keepingPort();
  const uint64_t servedBefore = port->accessibility.treeReadsFromCache();
  size_t lines = 0;
  for (auto _ : state) lines = readOutline(*port);
  const uint64_t served = port->accessibility.treeReadsFromCache() - servedBefore;
  if (served != static_cast<uint64_t>(state.iterations())) throw std::runtime_error("a re-read of the unchanged window was not served");
  state.counters["outline_lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ReReadUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReReadMemory(benchmark::State& state) {
  std::unique_ptr<Port> port = keepingPort();
  // Past the first re-reads, whose allocations the allocator keeps.
  for (int i = 0; i < 100; ++i) readOutline(*port);
  const double before = residentMegabytes();
  for (auto _ : state) readOutline(*port);
  state.counters["rss_before_mb"] = before;
  state.counters["rss_after_mb"] = residentMegabytes();
}
BENCHMARK(BM_ReReadMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10000);

}  // namespace
}  // namespace quorl
