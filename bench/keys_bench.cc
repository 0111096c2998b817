#include <benchmark/benchmark.h>

#include <string>

#include "input/keys.h"

namespace quorl {
namespace {

// A combination is host input of any length; a long run of white space between signs must not
// make the separator search quadratic.
void BM_ParseKeyComboWhiteSpaceRuns(benchmark::State& state) {
  const std::string spaces(static_cast<std::size_t>(state.range(0)), ' ');
  const std::string combo = "cmd" + spaces + "+" + spaces + "a" + spaces + "b";
  for (auto _ : state) benchmark::DoNotOptimize(parseKeyCombo(combo));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseKeyComboWhiteSpaceRuns)->RangeMultiplier(8)->Range(64, 1 << 18)->Complexity();

void BM_KeyStroke(benchmark::State& state) {
  const KeyCodeMap layout{{"t", 17}};
  for (auto _ : state) benchmark::DoNotOptimize(keyStroke("Cmd+Shift+T", layout));
}
BENCHMARK(BM_KeyStroke);

// A long text mixing ASCII, accented letters, emoji and line breaks.
void BM_TextPieces(benchmark::State& state) {
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0))) {
    text += "Hello w\u00F6rld \U0001F600 e\u0301 \U0001F1EB\U0001F1F7\r\n";
  }
  for (auto _ : state) benchmark::DoNotOptimize(textPieces(text, 20));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TextPieces)->RangeMultiplier(8)->Range(64, 1 << 18)->Complexity();

}  // namespace
}  // namespace quorl
