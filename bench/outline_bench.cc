#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "accessibility/outline.h"
#include "outline_timing.h"
#include "text/unicode_text.h"

namespace quorl {
namespace {

// Deterministic pseudo-random choices, so every run renders the same tree.
class Choices {
 public:
  uint32_t next(uint32_t bound) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % bound;
  }

 private:
  uint32_t state_ = 12345;
};

const std::string names[] = {
    "Open", "Save as\u2026", "Caf\u00E9 cr\u00E8me", "\u65E5\u672C\u8A9E\u306E\u30DC\u30BF\u30F3",
    "\u0645\u0631\u062D\u0628\u0627", "Share \U0001F4E4", "\U0001F1EB\U0001F1F7 Fran\u00E7ais",
    "Line one\nline two", "\"quoted\" \\ name", "\u0928\u092E\u0938\u094D\u0924\u0947",
};

AXNode leaf(Choices& choices) {
  const std::string& name = names[choices.next(std::size(names))];
  switch (choices.next(10)) {
    case 0: return {.role = "AXButton", .title = name};
    case 1: return {.role = "AXStaticText", .value = name + " " + name};
    case 2: return {.role = "AXTextField", .description = name, .value = name, .placeholder = "Search"};
    case 3: return {.role = "AXCheckBox", .title = name, .value = choices.next(2) ? "1" : "0"};
    case 4: return {.role = "AXRow", .subrole = "AXOutlineRow", .selected = true, .expanded = choices.next(2) == 1};
    case 5: return {.role = "AXImage"};
    case 6: return {.role = "AXLink", .description = name, .focused = true};
    case 7: return {.role = "AXGroup", .title = name};
    case 8: return {.role = "AXScrollBar", .children = {{.role = "AXValueIndicator"}}};
    default: return {.role = "AXPopUpButton", .title = name, .value = name, .enabled = false};
  }
}

// A window of about `nodes` elements, 40 levels deep: 39 nested containers, each holding an even
// share of mixed leaves, the way a deep web page or outline view reads.
AXNode window(int64_t nodes) {
  constexpr int levels = 39;
  Choices choices;
  int64_t handle = nodes;  // numbered from the deepest level up; only uniqueness matters here
  AXNode inner{.role = "AXGroup"};
  for (int level = levels; level >= 1; --level) {
    AXNode container{.role = level % 2 ? "AXGroup" : "AXList", .title = "Level " + std::to_string(level)};
    for (int64_t i = 0; i < nodes / levels - 1; ++i) {
      container.children.push_back(leaf(choices));
      container.children.back().handle = --handle;
    }
    container.children.push_back(std::move(inner));
    container.handle = --handle;
    inner = std::move(container);
  }
  return AXNode{.role = "AXWindow", .title = "Benchmark", .children = {std::move(inner)}};
}

void renderOutlineOfDeepWindow(benchmark::State& state) {
  const AXNode root = window(state.range(0));
  bench::timeRenderOutline(state, root, "Benchmark", {.maxDepth = 40, .maxNodes = 4000, .maxChars = state.range(1)});
  state.SetComplexityN(state.range(0));
}
BENCHMARK(renderOutlineOfDeepWindow)->Args({4000, 20000})->Args({4000, 200000})->Unit(benchmark::kMicrosecond);
// Without a budget cut the cost should grow with the tree alone.
BENCHMARK(renderOutlineOfDeepWindow)
    ->ArgNames({"nodes", "maxChars"})
    ->Args({1000, 1 << 30})
    ->Args({2000, 1 << 30})
    ->Args({4000, 1 << 30})
    ->Args({8000, 1 << 30})
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

void renderTextOfDeepWindow(benchmark::State& state) {
  const AXNode root = window(4000);
  for (auto _ : state) benchmark::DoNotOptimize(renderText(root, 200000));
}
BENCHMARK(renderTextOfDeepWindow)->Unit(benchmark::kMicrosecond);

std::string mixedLabel() {
  const std::string pieces[] = {
      "Quarterly report ", "caf\u00E9 na\u00EFve e\u0301 ", "\u65E5\u672C\u8A9E\u306E\u6587\u7AE0 ",
      "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 ",
      "\u0928\u092E\u0938\u094D\u0924\u0947 ",
      "\U0001F469\u200D\U0001F469\u200D\U0001F467 ", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7 ",
      "\U0001F44D\U0001F3FD ", "\t\n  ", "zero\u200Bwidth\uFEFF ",
  };
  std::string label;
  while (label.size() < 64 * 1024) {
    for (const std::string& piece : pieces) label += piece;
  }
  return label;
}

void cleanLongLabel(benchmark::State& state, const std::string& label) {
  const int64_t max = state.range(0);
  for (auto _ : state) benchmark::DoNotOptimize(cleanLine(label, max));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(label.size()));
}

void cleanLineMixedScripts(benchmark::State& state) { cleanLongLabel(state, mixedLabel()); }
BENCHMARK(cleanLineMixedScripts)->Arg(500)->Arg(1 << 30);

void cleanLineAscii(benchmark::State& state) {
  std::string label;
  while (label.size() < 64 * 1024) label += "The quick brown fox jumps over the lazy dog.\n";
  cleanLongLabel(state, label);
}
BENCHMARK(cleanLineAscii)->Arg(500)->Arg(1 << 30);

void graphemeCountMixedScripts(benchmark::State& state) {
  const std::string label = mixedLabel();
  for (auto _ : state) benchmark::DoNotOptimize(graphemeCount(label));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(label.size()));
}
BENCHMARK(graphemeCountMixedScripts);

}  // namespace
}  // namespace quorl
