#include "accessibility/roles.h"
#include "apps/sys.h"
#include "commands/request_params.h"
#include "commands/system_handler.h"
#include "platform/ax_names.h"
#include "protocol/refused.h"
#include "text/clean_line.h"

namespace quorl {

void SystemHandler::ensureAllowed(const Element& element, const AllowedSet& allowed) {
  std::optional<AppRef> app = appOf(element);
  if (app && allowed.contains(app->bundleId)) return;
  throw Refused(Refusal::appInTheWay(app), "that element is not in an allowed app");
}

// An action whose application cannot be told is never exempt.
bool SystemHandler::safeOnly(const Request& request, const Element& element) {
  if (!flagParam(request, "safeOnly")) return false;
  std::optional<AppRef> app = appOf(element);
  return !app || !stringSetParam(request, "fullControlBundleIds").contains(app->bundleId);
}

GuardFacts SystemHandler::pointerFacts(Point point) {
  GuardFacts facts;
  facts.underPoint = appOf(elementAt(point));
  facts.front = frontApp();
  facts.windowUnderPoint = facts.underPoint.has_value();
  return facts;
}

Receivers SystemHandler::receivers(const AllowedSet& allowed) {
  return Sys::receivers(allowed, platform_.workspace, platform_.mainThread);
}

void SystemHandler::deliver(std::string message, const std::function<void()>& posting) {
  try {
    posting();
  } catch (const WentElsewhere& elsewhere) {
    std::optional<AppRef> app = elsewhere.receiver ? Sys::appRef(platform_.workspace, *elsewhere.receiver) : std::nullopt;
    throw Refused(Refusal::appInTheWay(app), std::move(message));
  }
}

Element SystemHandler::elementAt(Point point) {
  return platform_.accessibility.elementAt(ax_.systemWide(), static_cast<float>(point.x), static_cast<float>(point.y));
}

std::string SystemHandler::nameOf(const Element& element) {
  if (element.empty()) return "";
  std::optional<std::string> label = ax_.string(element, ax_attribute::title);
  if (!label) label = ax_.string(element, ax_attribute::description);
  return cleanLine(label, 200);
}

std::optional<AppRef> SystemHandler::appOf(const Element& element) {
  if (element.empty()) return std::nullopt;
  std::optional<int32_t> pid = platform_.accessibility.pid(element);
  if (!pid) return std::nullopt;
  return Sys::appRef(platform_.workspace, *pid);
}

std::optional<AppRef> SystemHandler::frontApp() {
  std::optional<RunningApp> front = Sys::frontApp(platform_.workspace, platform_.mainThread);
  return front ? appRef(*front) : std::nullopt;
}

std::optional<AppRef> SystemHandler::appRef(const RunningApp& app) {
  if (!app.bundleId) return std::nullopt;
  return AppRef{*app.bundleId, app.name.value_or(*app.bundleId)};
}

std::string_view SystemHandler::kindOf(const Element& element) {
  if (element.empty()) return "other";
  return classify(ax_.chain(element, 8));
}

}  // namespace quorl
