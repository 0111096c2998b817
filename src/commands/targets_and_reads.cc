#include <algorithm>
#include <string>

#include "accessibility/outline.h"
#include "accessibility/roles.h"
#include "apps/sys.h"
#include "commands/request_params.h"
#include "commands/system_handler.h"
#include "platform/ax_names.h"
#include "protocol/helper_error.h"
#include "protocol/refused.h"
#include "text/clean_line.h"
#include "text/unicode_text.h"

namespace quorl {
namespace {

constexpr int64_t readMaxDepth = 40;
constexpr int64_t readMaxNodes = 4000;
constexpr int64_t defaultMaxChars = 20000;
constexpr int64_t largestMaxChars = 200000;

std::string firstCharacters(std::string_view text, std::size_t count) {
  return std::string(graphemePrefix(text, count));
}

}  // namespace

JSON SystemHandler::read(const Request& request, const Cancellation& cancel) {
  const AllowedSet allowed = quorl::allowed(request);
  const auto [pid, app] = readTarget(allowed);
  Element window = ax_.window(pid);
  if (window.empty()) noWindowToRead(pid, app);

  const int64_t maxChars =
      std::min(std::max(intParam(request, "maxChars").value_or(defaultMaxChars), int64_t{1}), largestMaxChars);
  const OutlineCaps caps{readMaxDepth, readMaxNodes, maxChars};
  const AXNode root = ax_.tree(window, caps, cancel);

  JSON result = JSON::object({{"app", app.json()}});
  if (root.title) result.set("window", cleanLine(*root.title, 1000));
  const JSON* mode = param(request, "mode");
  if (mode && mode->isString() && *mode->asString() == "text") {
    // Text mode keeps the refs of the last outline working.
    TextReading reading = renderText(root, maxChars);
    return result.set("text", std::move(reading.text)).set("truncated", reading.truncated);
  }
  Outline outline = renderOutline(root, app.name, caps);
  ax_.adopt(outline.refs);
  return result.set("outline", std::move(outline.text))
      .set("refs", outline.refs.size())
      .set("truncated", outline.truncated);
}

// An application that shows a window but no accessibility tree (a terminal, a toolkit that builds
// its tree only when told to) can still be seen and clicked: say so, and what would show its tree.
void SystemHandler::noWindowToRead(int32_t pid, const AppRef& app) {
  const std::vector<WindowInfo> windows = Sys::windows(platform_.windowServer, platform_.workspace);
  if (std::ranges::none_of(windows, [&](const WindowInfo& window) { return window.pid == pid; })) {
    throw Refused(Refusal::noApp(), app.name + " has no window open");
  }
  std::string message = app.name + " exposes no accessibility tree";
  if (std::optional<std::string> needed = platform_.workspace.accessibilitySwitch(pid)) {
    message += " (" + *needed + ")";
  }
  throw HelperError(HelperError::Code::failed, message + ": use capture and click at x, y");
}

// The allowed application in front, else the owner of the front-most allowed window.
std::pair<int32_t, AppRef> SystemHandler::readTarget(const AllowedSet& allowed) {
  if (std::optional<RunningApp> front = Sys::frontApp(platform_.workspace, platform_.mainThread)) {
    std::optional<AppRef> app = appRef(*front);
    if (app && allowed.contains(app->bundleId)) return {front->pid, *app};
  }
  if (std::optional<WindowInfo> window =
          frontWindow(allowed, Sys::windows(platform_.windowServer, platform_.workspace))) {
    if (std::optional<AppRef> app = Sys::appRef(platform_.workspace, window->pid)) return {window->pid, *app};
  }
  throw Refused(Refusal::noApp(), "no allowed app has a window on screen");
}

JSON SystemHandler::inspect(const Request& request, const Cancellation&) {
  const AllowedSet allowed = quorl::allowed(request);
  std::optional<int64_t> ref = intParam(request, "ref");
  if (!ref || *ref < 1) throw HelperError::badRequest("ref must be a positive integer", request.id);
  Element element = ax_.element(*ref);
  ensureAllowed(element, allowed);
  return ax_.inspect(element);
}

JSON SystemHandler::inspectAt(const Request& request, const Cancellation&) {
  std::optional<Point> point = pointParam(request);
  if (!point) throw HelperError::badRequest("x and y are required", request.id);
  Element element = elementAt(*point);
  if (element.empty()) return JSON::object({{"kind", "other"}, {"role", ""}, {"secure", false}});
  return ax_.inspect(element);
}

JSON SystemHandler::inspectFocused(const Request&, const Cancellation&) {
  std::optional<Element> focus = ax_.focus();
  if (!focus) {
    throw HelperError(HelperError::Code::failed,
                      "the focused element of the application in front cannot be read (it does not answer in time, "
                      "the accessibility bus is gone, or it names none)");
  }
  const Element& focused = *focus;
  if (focused.empty()) {
    return JSON::object({{"textField", false}, {"secure", false}, {"role", ""}, {"kind", "other"}});
  }
  const std::string role = ax_.string(focused, ax_attribute::role).value_or("");
  const std::optional<std::string> subrole = ax_.string(focused, ax_attribute::subrole);
  JSON result = JSON::object({
      {"textField", controlKind(role, subrole) == "text_field"},
      {"secure", isSecureField(role, subrole) || platform_.input.secureInputOn()},
      {"role", firstCharacters(role, 64)},
      {"kind", kindOf(focused)},
  });
  if (std::optional<AppRef> app = appOf(focused)) result.set("app", app->json());
  return result;
}

// Where an element stands once a scroll into view has moved it. Most toolkits scroll before the
// call answers; Chromium scrolls in its page's process and moves the element's extents a moment
// later, so a frame still where it stood before the scroll is read again for a short while.
std::optional<Rect> SystemHandler::frameAfterScrolling(const Element& element, const std::optional<Rect>& before) {
  constexpr double settleSeconds = 0.6, pollSeconds = 0.03;
  const double deadline = platform_.clock.now() + settleSeconds;
  std::optional<Rect> frame = ax_.frame(element);
  while (frame == before && platform_.clock.now() < deadline) {
    platform_.clock.sleep(pollSeconds);
    frame = ax_.frame(element);
  }
  return frame;
}

SystemHandler::Target SystemHandler::target(int64_t ref, const AllowedSet& allowed) {
  Element element = ax_.element(ref);
  ensureAllowed(element, allowed);
  // An element a click already reaches is not scrolled: Chromium answers a scroll into view by
  // scrolling its page until the element stands at the top, even when the whole element shows.
  std::optional<Rect> frame = ax_.frame(element);
  if (frame && !frame->isEmpty()) {
    const Point centre = frame->center();
    Element hit = elementAt(centre);
    if (!hit.empty() && ax_.isWithin(hit, element, 16)) return {element, centre, hit};
  }
  if (platform_.accessibility.performAction(element, ax_action::scrollToVisible)) frame = frameAfterScrolling(element, frame);
  if (!frame || frame->isEmpty()) throw staleRef(ref, "is not on screen");
  const Point centre = frame->center();

  // Whatever a click at the centre would reach must be the element itself or inside it.
  Element hit = elementAt(centre);
  if (hit.empty()) throw staleRef(ref, "is not on screen");
  if (ax_.isWithin(hit, element, 16)) return {element, centre, hit};
  std::optional<AppRef> hitApp = appOf(hit);
  if (!hitApp) throw staleRef(ref, "is covered or moved");
  std::optional<AppRef> targetApp = appOf(element);
  if (targetApp && targetApp->bundleId == hitApp->bundleId) throw staleRef(ref, "is covered or moved");
  throw Refused(Refusal::appInTheWay(hitApp), hitApp->name + " is over [ref=" + std::to_string(ref) + "]");
}

}  // namespace quorl
