#include "platform/wayland/input/guarded_typing.h"

#include <algorithm>

#include "platform/wayland/compositor/sway_compositor.h"
#include "platform/wayland/input/virtual_keyboard.h"

namespace quorl {

GuardedTyping typeIntoWindow(VirtualKeyboard& keyboard, SwayCompositor& sway, SwayFocusWatch& watch, int64_t conId,
                             const std::vector<std::string>& pieces) {
  GuardedTyping outcome;
  // Whether the focus is on the window and no focus event since the last look named another
  // (one that went away and came back); on a stop, where the focus is. Events naming the window
  // itself come late from its own activation.
  const auto focusStayed = [&] {
    const std::optional<int64_t> focus = sway.seatFocus();
    const std::vector<int64_t> moves = watch.focusMoves(0);
    const bool elsewhere = std::any_of(moves.begin(), moves.end(), [&](int64_t to) { return to != conId; });
    if (focus == conId && !elsewhere) return true;
    outcome.stopped = true;
    outcome.focus = focus;
    return false;
  };
  // Focus events from before typing began say nothing about it.
  watch.focusMoves(0);
  for (const std::string& piece : pieces) {
    if (!focusStayed()) return outcome;
    // The keyboard waits until the compositor has handled the keys; sway answers its IPC from the
    // same loop, so the focus read next is the one after them.
    if (!keyboard.type(piece)) {
      outcome.stopped = true;
      return outcome;
    }
    if (!focusStayed()) {
      outcome.lastUncertain = true;
      return outcome;
    }
    ++outcome.arrived;
  }
  return outcome;
}

}  // namespace quorl
