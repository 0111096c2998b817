// Where the time of a "read" of the 4000-element mail window goes, in process on the simulated
// desktop: reading the tree, rendering the outline, gathering the facts snapshot and writing the
// response line; and the whole command through the handler, which those parts add up to. What
// binary_bench measures beyond that whole is the pipes and the process's threads.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "accessibility/ax_reader.h"
#include "accessibility/outline.h"
#include "commands/system_handler.h"
#include "mail_scene.h"
#include "outline_timing.h"
#include "platform/sim/sim_desktop.h"
#include "protocol/cancellation.h"
#include "protocol/request.h"
#include "protocol/response.h"

namespace quorl {
namespace {

// The limits "read" passes for a character budget.
OutlineCaps readCaps(int64_t maxChars) { return {.maxDepth = 40, .maxNodes = 4000, .maxChars = maxChars}; }

int64_t countNodes(const AXNode& node) {
  int64_t count = 1;
  for (const AXNode& child : node.children) count += countNodes(child);
  return count;
}

// Levels below the root of its deepest element.
int64_t depthBelow(const AXNode& node) {
  int64_t depth = 0;
  for (const AXNode& child : node.children) depth = std::max(depth, 1 + depthBelow(child));
  return depth;
}

// The simulated desktop of the mail scene, with the reader a read goes through.
struct MailDesk {
  SimDesktop desktop{Scene::load(bench::MailSceneFile::path()), ClockMode::fake};
  Platform platform = desktop.platform();
  AXReader reader{platform.accessibility, platform.workspace};
  Element window = desktop.element(bench::mailWindow);
  Cancellation cancel;

  AXNode tree() { return reader.tree(window, readCaps(200000), cancel); }
};

void BM_ReadTree(benchmark::State& state) {
  MailDesk desk;
  AXNode root;
  for (auto _ : state) {
    root = desk.tree();
    benchmark::DoNotOptimize(root);
  }
  const int64_t elements = countNodes(root);
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["depth"] = static_cast<double>(depthBelow(root));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * elements);
}
BENCHMARK(BM_ReadTree)->Unit(benchmark::kMillisecond);

void BM_RenderOutline(benchmark::State& state) {
  MailDesk desk;
  bench::timeRenderOutline(state, desk.tree(), "Mail", readCaps(state.range(0)));
}
BENCHMARK(BM_RenderOutline)->ArgName("maxChars")->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_Facts(benchmark::State& state) {
  MailDesk desk;
  SystemHandler handler(desk.platform);
  for (auto _ : state) benchmark::DoNotOptimize(handler.facts());
}
BENCHMARK(BM_Facts)->Unit(benchmark::kMicrosecond);

// The response line of the read: its result as the command builds it, and the facts.
void BM_WriteResponse(benchmark::State& state) {
  MailDesk desk;
  SystemHandler handler(desk.platform);
  const AXNode root = desk.tree();
  Outline outline = renderOutline(root, "Mail", readCaps(state.range(0)));
  JSON result = JSON::object({{"app", JSON::object({{"bundleId", bench::mailApp}, {"name", "Mail"}})},
                              {"window", *root.title},
                              {"refs", outline.refs.size()},
                              {"truncated", outline.truncated},
                              {"outline", std::move(outline.text)}});
  const Response response{1, Response::Ok{std::move(result)}, handler.facts()};
  size_t bytes = 0;
  for (auto _ : state) bytes = response.line().size();
  state.counters["line_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteResponse)->ArgName("maxChars")->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The whole command as the request queue runs it: handle, facts, response line.
void BM_HandleRead(benchmark::State& state) {
  MailDesk desk;
  SystemHandler handler(desk.platform);
  const Request request = Request::parse(R"({"id":1,"cmd":"read","allowedBundleIds":[")" + std::string(bench::mailApp) +
                                         R"("],"maxChars":)" + std::to_string(state.range(0)) + "}");
  Cancellation cancel;
  for (auto _ : state) {
    Response response{request.id, Response::Ok{handler.handle(request, cancel)}, handler.facts()};
    benchmark::DoNotOptimize(response.line());
  }
}
BENCHMARK(BM_HandleRead)->ArgName("maxChars")->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorl
