// Input on the X11 desktop, in process, each case paired with xdotool doing the same in the same
// run, into the entry of the tests' probe window. Run inside a desktop session:
// scripts/x11-session.sh build-x11/bench/x11_input_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../tests/fixtures/programs.h"
#include "../tests/fixtures/typing_probe.h"
#include "input/keys.h"
#include "input/poster.h"
#include "platform/steady_clock.h"
#include "platform/x11/base/x_connection.h"
#include "platform/x11/input/x11_input.h"
#include "text/utf8.h"


namespace quorl {
namespace {

struct Desktop {
  Desktop() { poster.click(TypingProbe::center(probe.entry), false, 1, {probe.pid()}); }
  std::unique_ptr<XConnection> connection = XConnection::open();
  X11Input input{connection.get()};
  SteadyClock clock;
  Poster poster{input, clock};
  TypingProbe probe;
};

Desktop& desktop() {
  static Desktop instance;
  return instance;
}

const std::string ascii = [] {
  std::string text;
  for (int i = 0; text.size() < 100; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}();

// Characters on no layout's keys: they are bound to spare keys for the moment.
std::string nonKeymap(char32_t first) {
  std::string text;
  for (char32_t character = first; character < first + 100; ++character) appendScalar(text, character);
  return text;
}

// As the "type" command types: pieces of 20 with the poster's pauses, each handled by the
// application before the next.
void type(const std::string& text) {
  for (const TextPiece& piece : textPieces(text, 20)) {
    desktop().poster.type(piece.text, {desktop().probe.pid()});
    desktop().input.awaitHandled(2.0);
  }
}

// Unmeasured, between runs: the entry emptied and, after typing with spare keys, time for them
// to be given back.
void clear(benchmark::State& state, bool restore = false) {
  state.PauseTiming();
  Poster& poster = desktop().poster;
  const Receivers probe{desktop().probe.pid()};
  poster.key(*keyStroke("ctrl+a", {}), probe);
  poster.key(*keyStroke("delete", {}), probe);
  if (restore) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  state.ResumeTiming();
}

// Clicks land in the probe's box, which keeps the focus in its window.
Point boxCenter() { return TypingProbe::center(desktop().probe.box); }

// What a click adds beyond the poster's pauses: the pointer move and the button, posted, the
// press checked to reach the probe.
void BM_ClickEvents(benchmark::State& state) {
  Input& input = desktop().input;
  const Point at = boxCenter();
  const Receivers probe{desktop().probe.pid()};
  for (auto _ : state) {
    input.postFor(MouseEvent{.type = MouseEvent::Type::moved, .position = at}, probe);
    input.postFor(MouseEvent{.type = MouseEvent::Type::down, .position = at, .clickState = 1}, probe);
    input.postFor(MouseEvent{.type = MouseEvent::Type::up, .position = at, .clickState = 1}, probe);
  }
}
BENCHMARK(BM_ClickEvents)->Unit(benchmark::kMillisecond);

void BM_ClickWithPauses(benchmark::State& state) {
  for (auto _ : state) desktop().poster.click(boxCenter(), false, 1, {desktop().probe.pid()});
}
BENCHMARK(BM_ClickWithPauses)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_XdotoolClick(benchmark::State& state) {
  const std::string x = std::to_string(static_cast<int>(boxCenter().x));
  const std::string y = std::to_string(static_cast<int>(boxCenter().y));
  for (auto _ : state) runProgram({"xdotool", "mousemove", x, y, "click", "1"});
}
BENCHMARK(BM_XdotoolClick)->Unit(benchmark::kMillisecond)->Iterations(10);

// 100 characters of the keymap, the text's key events alone and with the poster's pauses.
void BM_TypeAsciiEvents(benchmark::State& state) {
  for (auto _ : state) {
    for (const TextPiece& piece : textPieces(ascii, 20)) {
      desktop().input.post(KeyEvent{.down = true, .keyCode = 0, .flags = 0, .text = piece.text});
      desktop().input.post(KeyEvent{.down = false, .keyCode = 0, .flags = 0, .text = piece.text});
    }
    clear(state);
  }
}
BENCHMARK(BM_TypeAsciiEvents)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TypeAsciiWithPauses(benchmark::State& state) {
  for (auto _ : state) {
    type(ascii);
    clear(state);
  }
}
BENCHMARK(BM_TypeAsciiWithPauses)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_XdotoolTypeAscii(benchmark::State& state) {
  for (auto _ : state) {
    runProgram({"xdotool", "type", "--delay", "0", ascii});
    clear(state);
  }
}
BENCHMARK(BM_XdotoolTypeAscii)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_XdotoolTypeAsciiDefaultDelay(benchmark::State& state) {
  for (auto _ : state) {
    runProgram({"xdotool", "type", ascii});
    clear(state);
  }
}
BENCHMARK(BM_XdotoolTypeAsciiDefaultDelay)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100 characters that no key types (CJK ideographs), each run starting from the restored keymap.
void BM_TypeNonKeymapWithPauses(benchmark::State& state) {
  char32_t first = 0x4E00;
  for (auto _ : state) {
    clear(state, true);
    type(nonKeymap(first));
    first += 100;
  }
}
BENCHMARK(BM_TypeNonKeymapWithPauses)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_XdotoolTypeNonKeymap(benchmark::State& state) {
  char32_t first = 0x5E00;
  for (auto _ : state) {
    clear(state, true);
    runProgram({"xdotool", "type", "--delay", "0", nonKeymap(first)});
    first += 100;
  }
}
BENCHMARK(BM_XdotoolTypeNonKeymap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quorl
