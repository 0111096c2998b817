#pragma once

// The timed loop of the outline benchmarks: one rendering per iteration.

#include <benchmark/benchmark.h>

#include <string_view>

#include "accessibility/outline.h"

namespace quorl::bench {

// Renders `root` once per iteration and reports the refs and text bytes of the outline.
inline void timeRenderOutline(benchmark::State& state, const AXNode& root, std::string_view title,
                              const OutlineCaps& caps) {
  Outline outline;
  for (auto _ : state) {
    outline = renderOutline(root, title, caps);
    benchmark::DoNotOptimize(outline);
  }
  state.counters["refs"] = static_cast<double>(outline.refs.size());
  state.counters["text_bytes"] = static_cast<double>(outline.text.size());
}

}  // namespace quorl::bench
