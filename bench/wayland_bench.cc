// Input and capture on the Wayland desktop (sway), in process, into the tests' probe window. Run
// inside a private sway session: scripts/wayland-session.sh build/release/bench/wayland_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "../tests/fixtures/typing_probe.h"
#include "input/keys.h"
#include "platform/wayland/base/wayland_connection.h"
#include "platform/wayland/compositor/sway_compositor.h"
#include "platform/wayland/input/guarded_typing.h"
#include "platform/wayland/input/virtual_keyboard.h"
#include "platform/wayland/input/virtual_pointer.h"
#include "platform/wayland/screen/output_capture.h"
#include "platform/wayland/screen/visible_parts.h"

namespace quorl {
namespace {

struct Desktop {
  Desktop() {
    for (const SwayWindow& shown : sway->windows()) {
      if (shown.pid == probe.pid()) window = shown;
    }
    layout = sway->displays().at(0).bounds;
    pointer->moveTo(onScreen(TypingProbe::center(probe.entry)), layout);
    pointer->button(false, true);
    pointer->button(false, false);
  }
  Point onScreen(Point inWindow) const { return {window.content.x + inWindow.x, window.content.y + inWindow.y}; }

  std::unique_ptr<WaylandConnection> connection = WaylandConnection::open();
  std::unique_ptr<SwayCompositor> sway = SwayCompositor::open();
  std::unique_ptr<SwayFocusWatch> watch = SwayFocusWatch::open();
  std::unique_ptr<VirtualPointer> pointer = VirtualPointer::create(*connection);
  std::unique_ptr<VirtualKeyboard> keyboard = VirtualKeyboard::create(*connection);
  std::unique_ptr<OutputCapture> capture = OutputCapture::create(*connection);
  TypingProbe probe;
  SwayWindow window;
  Rect layout;
};

Desktop& desktop() {
  static Desktop instance;
  return instance;
}

// 100 ASCII characters in pieces of 20, as the "type" command cuts them, each piece checked
// against the focus before and after.
void BM_TypeAscii100(benchmark::State& state) {
  std::string text;
  for (int i = 0; text.size() < 100; ++i) text += static_cast<char>('a' + i % 26);
  std::vector<std::string> pieces;
  for (const TextPiece& piece : textPieces(text, 20)) pieces.push_back(piece.text);
  Desktop& d = desktop();
  for (auto _ : state) {
    const GuardedTyping outcome = typeIntoWindow(*d.keyboard, *d.sway, *d.watch, d.window.conId, pieces);
    if (outcome.stopped) state.SkipWithError("typing stopped");
  }
}
BENCHMARK(BM_TypeAscii100)->Unit(benchmark::kMillisecond)->Iterations(20);

// A click: the pointer moved onto the probe's box, pressed and released, the focus checked.
void BM_Click(benchmark::State& state) {
  Desktop& d = desktop();
  const Point at = d.onScreen(TypingProbe::center(d.probe.box));
  for (auto _ : state) {
    if (d.sway->seatFocus() != d.window.conId) state.SkipWithError("focus moved");
    d.pointer->moveTo(at, d.layout);
    d.pointer->button(false, true);
    d.pointer->button(false, false);
    d.connection->roundtrip();
  }
}
BENCHMARK(BM_Click)->Unit(benchmark::kMillisecond);

// The whole output copied and masked to the probe's visible parts (the image is not yet made
// from it: that waits for the canvas the X11 capture uses to be shared).
void BM_CaptureMasked(benchmark::State& state) {
  Desktop& d = desktop();
  for (auto _ : state) {
    std::vector<StackedWindow> stack;
    for (const SwayWindow& window : d.sway->windows()) stack.push_back({window.content, window.frame, window.pid == d.probe.pid()});
    Outcome<OutputPixels> taken = d.capture->capture(Point{d.layout.x, d.layout.y});
    if (!std::holds_alternative<OutputPixels>(taken)) {
      state.SkipWithError("no capture");
      break;
    }
    keepOnly(std::get<OutputPixels>(taken), d.layout, allowedVisibleParts(stack, d.layout));
    benchmark::DoNotOptimize(taken);
  }
}
BENCHMARK(BM_CaptureMasked)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorl
