#include <algorithm>
#include <string>

#include "apps/sys.h"
#include "commands/refuse_if.h"
#include "commands/request_params.h"
#include "commands/system_handler.h"
#include "platform/ax_names.h"
#include "protocol/helper_error.h"
#include "protocol/refused.h"

namespace quorl {
namespace {

// The page height when no window is under the point.
constexpr double defaultPageHeight = 600;

}  // namespace

JSON SystemHandler::click(const Request& request, const Cancellation& cancel) {
  const AllowedSet allowed = quorl::allowed(request);
  Target aim;
  if (std::optional<int64_t> ref = intParam(request, "ref")) {
    aim = target(*ref, allowed);
  } else {
    std::optional<Point> at = pointParam(request);
    if (!at) throw HelperError::badRequest("x and y are required", request.id);
    aim.point = *at;
    aim.element = elementAt(aim.point);
    aim.hit = aim.element;
  }
  const Element& element = aim.element;
  const Point point = aim.point;
  const std::string_view kind = kindOf(element);
  if (safeOnly(request, element)) refuseIf(SafeCheck::click(kind), "the target needs approval");
  refuseIf(guardInput(InputKind::pointer(), pointerFacts(point), allowed), "another app is in the way");
  cancel.check();

  const JSON* button = param(request, "button");
  const bool right = button && button->isString() && *button->asString() == "right";
  const Receivers to = receivers(allowed);
  deliver("another app is in the way", [&] { poster_.click(point, right, intParam(request, "count").value_or(1), to); });

  JSON result = JSON::object({{"kind", kind}, {"at", toJSON(point)}});
  if (std::string name = nameOfHit(aim.hit, element); !name.empty()) result.set("name", std::move(name));
  return result;
}

std::string SystemHandler::nameOfHit(Element hit, const Element& asked) {
  constexpr int maxLevels = 16;
  for (int level = 0; level < maxLevels && !hit.empty(); ++level) {
    std::optional<std::string> label = ax_.string(hit, ax_attribute::title);
    if (!label) label = ax_.string(hit, ax_attribute::description);
    std::string name = cleanLine(label, 200);
    if (!name.empty() || hit == asked) return name;
    std::optional<AXValue> parent = platform_.accessibility.attribute(hit, ax_attribute::parent);
    const Element* up = parent ? std::get_if<Element>(&*parent) : nullptr;
    hit = up ? *up : Element{};
  }
  return {};
}

JSON SystemHandler::scroll(const Request& request, const Cancellation& cancel) {
  const AllowedSet allowed = quorl::allowed(request);
  const std::string direction = requiredString(request, "direction");
  if (direction != "up" && direction != "down" && direction != "left" && direction != "right") {
    throw HelperError::badRequest("direction must be up, down, left or right", request.id);
  }

  Point point;
  if (std::optional<int64_t> ref = intParam(request, "ref")) {
    point = target(*ref, allowed).point;
  } else if (param(request, "x") || param(request, "y")) {
    std::optional<Point> at = pointParam(request);
    if (!at) throw HelperError::badRequest("x and y are required", request.id);
    point = *at;
  } else {
    std::optional<Point> pointer = platform_.input.pointerLocation();
    if (!pointer) throw HelperError(HelperError::Code::failed, "no pointer");
    point = *pointer;
  }
  refuseIf(guardInput(InputKind::pointer(), pointerFacts(point), allowed), "another app is in the way");
  poster_.move(point);

  // Without a distance in lines, most of a page of the window under the point.
  std::optional<WindowInfo> window = topWindow(point, Sys::windows(platform_.windowServer, platform_.workspace));
  const double pageHeight = window ? window->bounds.height : defaultPageHeight;
  std::optional<int64_t> lines = intParam(request, "amount");
  const int64_t distance =
      lines ? std::clamp(*lines, int64_t{1}, int64_t{100}) : static_cast<int64_t>(0.8 * pageHeight);
  const bool vertical = direction == "up" || direction == "down";
  const int sign = direction == "up" || direction == "left" ? 1 : -1;
  const Receivers to = receivers(allowed);
  deliver("another app is in the way", [&] { poster_.scroll(distance, lines.has_value(), vertical, sign, cancel, to); });
  return JSON::object({{"at", toJSON(point)}});
}

JSON SystemHandler::drag(const Request& request, const Cancellation& cancel) {
  const AllowedSet allowed = quorl::allowed(request);
  std::optional<Point> from = pointFrom(param(request, "from"));
  std::optional<Point> to = pointFrom(param(request, "to"));
  if (!from || !to) throw HelperError::badRequest("from and to need x and y", request.id);

  // No drag is on the safe lists.
  if (safeOnly(request, elementAt(*from))) throw Refused(Refusal::needsApprovalAtAction(), "a drag needs approval");
  refuseIf(guardInput(InputKind::pointer(), pointerFacts(*from), allowed), "another app is in the way");
  refuseIf(guardInput(InputKind::pointer(), pointerFacts(*to), allowed), "the drop point is in another app");
  const Receivers receiving = receivers(allowed);
  deliver("another app is in the way", [&] { poster_.drag(*from, *to, cancel, receiving); });
  return JSON::object();
}

}  // namespace quorl
