#pragma once

// Whether the screen is locked on a wlroots compositor without a lock protocol of its own
// (sway 1.7). A locker such as swaylock holds the input inhibitor, and only one client can, so
// asking for the inhibitor on a connection of its own tells: refused means a locker holds it;
// granted, it is given back at once.
//
// But while the probe holds the inhibitor, sway 1.7 takes the keyboard focus from the focused
// window and does not give it back (measured: no window has the focus afterwards), which would
// also close that window's menus. So the probe runs only when the seat focuses no node: taking
// the inhibitor clears the seat's focus, and once the locker shows its surface sway refuses to
// focus a node (also when asked through IPC), so a seat that focuses a window or a workspace
// means unlocked. Not quite always: between the locker taking the inhibitor and showing its
// surface (a few milliseconds) a window can still be focused, and the lock then reads as off
// while input reaches only the locker.

#include <optional>

namespace quorl {

class SwayCompositor;

// True when a locker holds the screen, false when none does; absent when the compositor has no
// input inhibitor or cannot be reached.
std::optional<bool> screenLocked(SwayCompositor& sway);

// The probe alone: true when another client holds the input inhibitor, false when none does;
// absent when the compositor has none or cannot be reached. Takes the keyboard focus away (see
// above).
std::optional<bool> inputInhibitedByAnother();

}  // namespace quorl
