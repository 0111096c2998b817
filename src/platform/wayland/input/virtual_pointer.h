#pragma once

// A pointer device of this process on the compositor's seat (wlr virtual pointer). Made once and
// kept: the seat takes a new device on asynchronously, and the first click of a fresh device can
// be lost.

#include <cstdint>
#include <memory>

#include "platform/coordinates.h"

struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace quorl {

class WaylandConnection;

class VirtualPointer {
 public:
  // Null when the compositor offers no virtual pointers.
  static std::unique_ptr<VirtualPointer> create(WaylandConnection& connection);
  ~VirtualPointer();
  VirtualPointer(const VirtualPointer&) = delete;
  VirtualPointer& operator=(const VirtualPointer&) = delete;

  // Puts the pointer at a point of `layout`, the rectangle all outputs span; false when the
  // connection broke.
  bool moveTo(Point point, const Rect& layout);
  // Presses or releases the left or right button.
  bool button(bool right, bool down);
  // Turns the wheel by whole steps: positive `down` scrolls down, positive `right` to the right.
  bool scroll(int32_t down, int32_t right);

 private:
  VirtualPointer(WaylandConnection& connection, zwlr_virtual_pointer_manager_v1* manager,
                 zwlr_virtual_pointer_v1* pointer);
  // Ends the current group of pointer events and sends it.
  bool frame();

  WaylandConnection& connection_;
  zwlr_virtual_pointer_manager_v1* manager_;
  zwlr_virtual_pointer_v1* pointer_;
};

}  // namespace quorl
