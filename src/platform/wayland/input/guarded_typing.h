#pragma once

// Typing into one window on a compositor that cannot be held while input is checked and sent
// (sway): before each piece the seat's focus must be on the window, after it the focus must
// still be there and no focus event may have come meanwhile; otherwise typing stops there. The
// promise is weaker than on a display server that can be held: the piece sent while the focus
// moved may have reached the window that took it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorl {

class SwayCompositor;
class SwayFocusWatch;
class VirtualKeyboard;

struct GuardedTyping {
  // The pieces that went to the window while it kept the focus, before and after each.
  size_t arrived = 0;
  // Typing stopped early: the focus was not on the window (another window, a locker, nothing)
  // or moved while a piece went out.
  bool stopped = false;
  // Whether the piece after the arrived ones went out while the focus moved: it reached this
  // window or the one that took the focus.
  bool lastUncertain = false;
  // Where the seat's focus was when typing stopped (0: on no window); absent when not told.
  std::optional<int64_t> focus;
  friend bool operator==(const GuardedTyping&, const GuardedTyping&) = default;
};

// Types `pieces` into the window `conId` one after another, each checked as above. A piece that
// cannot be typed stops typing before it with `stopped` set and the focus unchanged.
GuardedTyping typeIntoWindow(VirtualKeyboard& keyboard, SwayCompositor& sway, SwayFocusWatch& watch, int64_t conId,
                             const std::vector<std::string>& pieces);

}  // namespace quorl
