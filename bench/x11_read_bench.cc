// "read" of large GTK windows of three shapes against a pyatspi walk of the same window, whole
// process against whole process: the binary started, asked to read and ended, and a Python process
// started, walking and ended, one after the other in one run. The shapes (the fixture application's):
//   rows:     3800 buttons in 190 rows (about 4000 accessibles, most of them scrolled out of sight);
//   notebook: a notebook of 5 pages, each a scrolled grid of cells of a label, an entry, a check
//             box and a spin button (about 3000 accessibles, 110 of them showing);
//   nesting:  10 columns of boxes nested 40 deep, a label at each level (about 800 accessibles).
// The whole-process "facts" is the floor under a whole-process read; the in-process read (the fast
// read from the application's cache) and the plain walk through the same port show where the time
// goes. Run inside a desktop session:
//   scripts/x11-session.sh build/release/bench/x11_read_bench

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/fixtures/launched_app.h"
#include "../tests/fixtures/no_running_applications.h"
#include "../tests/fixtures/plain_walk.h"
#include "accessibility/ax_reader.h"
#include "platform/linux/accessibility/atspi_accessibility.h"
#include "protocol/cancellation.h"
#include "protocol/json.h"
#include "session.h"

namespace quorl {
namespace {

// What the binary's "read" reads at most.
constexpr OutlineCaps caps{.maxDepth = 40, .maxNodes = 4000, .maxChars = 1000000};

struct Shape {
  std::string name;
  std::vector<std::string> arguments;
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> list{
      {"rows", {"--grid", "3800"}},
      {"notebook", {"--notebook"}},
      {"nesting", {"--nesting", "40"}},
  };
  return list;
}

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

std::vector<std::string> fixtureCommand(const Shape& shape) {
  std::vector<std::string> command{"/usr/bin/python3", QUORL_SOURCE_DIR "/tests/fixtures/x11/fixture_app.py"};
  command.insert(command.end(), shape.arguments.begin(), shape.arguments.end());
  return command;
}

class Fixture {
 public:
  explicit Fixture(Shape shape) : shape(std::move(shape)), app(fixtureCommand(this->shape)) {}
  const Shape shape;
  LaunchedApp app;
  AtspiAccessibility accessibility{[](Point) { return std::nullopt; }, [](int32_t) { return false; },
                                   [] { return std::optional<int32_t>(); }, [] { return std::vector<WindowRecord>(); }};
  NoRunningApplications workspace;
  AXReader reader{accessibility, workspace};
  Element window = reader.window(app.pid());
};

// The fixture of a shape, started when another shape's (or none) is running: one application at a
// time, so that "read" finds the one in front.
Fixture& fixture(const Shape& shape) {
  static std::unique_ptr<Fixture> running;
  if (!running || running->shape.name != shape.name) {
    running.reset();
    running = std::make_unique<Fixture>(shape);
  }
  if (!running->window) throw std::runtime_error("the fixture's window is not on the accessibility bus");
  return *running;
}

int64_t countNodes(const AXNode& node) {
  int64_t count = 1;
  for (const AXNode& child : node.children) count += countNodes(child);
  return count;
}

// The binary started, one request, the binary ended; answers the response's size.
size_t wholeProcess(const std::string& request) {
  Session session(std::vector<std::string>{});
  const JSON response = JSON::parse(session.request(request));
  if (!response.find("result")) throw std::runtime_error("the request failed: " + response.write());
  return response.write().size();
}

// The floor under a whole-process read: the binary started, one "facts" (which connects to the
// display and the accessibility bus and asks what is under the pointer), the binary ended.
void factsBinaryProcess(benchmark::State& state, const Shape& shape) {
  fixture(shape);
  for (auto _ : state) wholeProcess(R"({"id":1,"cmd":"facts"})");
}

// The binary started, one "read" of the fixture's window, the binary ended.
void readBinaryProcess(benchmark::State& state, const Shape& shape) {
  fixture(shape);
  size_t bytes = 0;
  for (auto _ : state) bytes = wholeProcess(R"({"id":1,"cmd":"read","allowedBundleIds":["org.quorl.Fixture"]})");
  state.counters["response_bytes"] = static_cast<double>(bytes);
}

// A Python process started, walking the fixture's window with pyatspi, ended.
void pyatspiWalkProcess(benchmark::State& state, const Shape& shape) {
  fixture(shape);
  for (auto _ : state) {
    if (runProgram({"/usr/bin/python3", "-c", pyatspiWalk}) != 0) throw std::runtime_error("the pyatspi walk failed");
  }
}

void readInProcess(benchmark::State& state, const Shape& shape) {
  Fixture& f = fixture(shape);
  int64_t nodes = 0;
  for (auto _ : state) nodes = countNodes(f.reader.tree(f.window, caps, Cancellation()));
  state.counters["elements"] = static_cast<double>(nodes);
}

void plainWalkInProcess(benchmark::State& state, const Shape& shape) {
  Fixture& f = fixture(shape);
  PlainWalk plain(f.accessibility);
  AXReader reader(plain, f.workspace);
  int64_t nodes = 0;
  for (auto _ : state) nodes = countNodes(reader.tree(f.window, caps, Cancellation()));
  state.counters["elements"] = static_cast<double>(nodes);
}

// One "read" of the fixture's window by a binary that is already running.
void readBinaryRequest(benchmark::State& state, const Shape& shape) {
  fixture(shape);
  Session session(std::vector<std::string>{});
  int64_t id = 1;
  for (auto _ : state) {
    const JSON response = JSON::parse(session.request(
        R"({"id":)" + std::to_string(id++) + R"(,"cmd":"read","allowedBundleIds":["org.quorl.Fixture"]})"));
    if (!response.find("result")) throw std::runtime_error("read failed: " + response.write());
  }
}

// Each shape's benchmarks one after the other, the whole-process pair first.
const bool registered = [] {
  for (const Shape& shape : shapes()) {
    const std::string suffix = "/" + shape.name;
    benchmark::RegisterBenchmark(("ReadBinaryProcess" + suffix).c_str(), readBinaryProcess, shape)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("PyatspiWalkProcess" + suffix).c_str(), pyatspiWalkProcess, shape)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark(("FactsBinaryProcess" + suffix).c_str(), factsBinaryProcess, shape)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("ReadInProcess" + suffix).c_str(), readInProcess, shape)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("ReadBinaryRequest" + suffix).c_str(), readBinaryRequest, shape)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // A plain walk asks every element's ancestors anew for the area its children must meet: on
    // the nesting window that took a minute.
    if (shape.name == "nesting") continue;
    benchmark::RegisterBenchmark(("PlainWalkInProcess" + suffix).c_str(), plainWalkInProcess, shape)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  }
  return true;
}();

}  // namespace
}  // namespace quorl
