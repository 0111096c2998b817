#include "platform/wayland/input/virtual_pointer.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>

#include "platform/wayland/base/wayland_connection.h"
#include "platform/wayland/input/input_time.h"
#include "protocols/wlr-virtual-pointer-unstable-v1.h"

namespace quorl {

namespace {

// One wheel step as libinput reports a mouse wheel's: 15 degrees.
constexpr double wheelStep = 15;

}  // namespace

std::unique_ptr<VirtualPointer> VirtualPointer::create(WaylandConnection& connection) {
  auto* manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
      connection.bind(zwlr_virtual_pointer_manager_v1_interface, 1));
  if (manager == nullptr) return nullptr;
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, nullptr);
  if (pointer == nullptr || !connection.roundtrip()) {
    if (pointer != nullptr) zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(manager);
    return nullptr;
  }
  return std::unique_ptr<VirtualPointer>(new VirtualPointer(connection, manager, pointer));
}

VirtualPointer::VirtualPointer(WaylandConnection& connection, zwlr_virtual_pointer_manager_v1* manager,
                               zwlr_virtual_pointer_v1* pointer)
    : connection_(connection), manager_(manager), pointer_(pointer) {}

VirtualPointer::~VirtualPointer() {
  zwlr_virtual_pointer_v1_destroy(pointer_);
  zwlr_virtual_pointer_manager_v1_destroy(manager_);
  connection_.flush();
}

bool VirtualPointer::frame() {
  zwlr_virtual_pointer_v1_frame(pointer_);
  return connection_.flush();
}

// The compositor maps the extent onto the layout, so one unit is one point.
bool VirtualPointer::moveTo(Point point, const Rect& layout) {
  if (layout.isEmpty()) return false;
  const auto along = [](double value, double origin, double extent) {
    return static_cast<uint32_t>(std::clamp(std::floor(value - origin), 0.0, extent - 1));
  };
  zwlr_virtual_pointer_v1_motion_absolute(pointer_, inputTime(), along(point.x, layout.x, layout.width),
                                          along(point.y, layout.y, layout.height),
                                          static_cast<uint32_t>(layout.width), static_cast<uint32_t>(layout.height));
  return frame();
}

bool VirtualPointer::button(bool right, bool down) {
  zwlr_virtual_pointer_v1_button(pointer_, inputTime(), right ? BTN_RIGHT : BTN_LEFT,
                                 down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  return frame();
}

bool VirtualPointer::scroll(int32_t down, int32_t right) {
  const uint32_t time = inputTime();
  zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_WHEEL);
  const auto turn = [&](uint32_t axis, int32_t steps) {
    if (steps == 0) return;
    zwlr_virtual_pointer_v1_axis_discrete(pointer_, time, axis, wl_fixed_from_double(steps * wheelStep), steps);
  };
  turn(WL_POINTER_AXIS_VERTICAL_SCROLL, down);
  turn(WL_POINTER_AXIS_HORIZONTAL_SCROLL, right);
  return frame();
}

}  // namespace quorl
