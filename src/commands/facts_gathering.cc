#include <algorithm>

#include "apps/sys.h"
#include "commands/system_handler.h"
#include "guard/facts.h"

namespace quorl {

std::optional<JSON> SystemHandler::facts() {
  Facts facts;
  const std::vector<WindowInfo> windows = Sys::windows(platform_.windowServer, platform_.workspace);
  facts.pointer = platform_.input.pointerLocation();
  std::optional<RunningApp> front = Sys::frontApp(platform_.workspace, platform_.mainThread);
  if (facts.pointer) facts.underPointer = appUnderPointer(*facts.pointer, windows);
  if (front) {
    auto window =
        std::ranges::find_if(windows, [&](const WindowInfo& w) { return w.pid == front->pid && w.layer == 0; });
    if (window != windows.end()) facts.window = window->title;
    facts.front = appRef(*front);
  }
  facts.displays = Sys::displays(platform_.windowServer);
  facts.secureInput = platform_.input.secureInputOn();
  facts.screenLocked = Sys::screenLocked(platform_.windowServer);
  facts.hidIdleSec = platform_.input.secondsSinceLastInput();
  if (std::optional<double> lastPost = poster_.lastPost()) {
    facts.agentInputAgoSec = std::max(0.0, platform_.clock.now() - *lastPost);
  }
  facts.agentPointer = poster_.lastPointer();
  facts.accessibility = platform_.accessibility.isTrusted();
  facts.screenRecording = platform_.windowServer.screenCaptureAllowed();
  return facts.json();
}

// The hit test names the owner of what is really under the point; without accessibility, or when
// it finds nothing, the top window there stands in.
std::optional<AppRef> SystemHandler::appUnderPointer(Point point, const std::vector<WindowInfo>& windows) {
  if (platform_.accessibility.isTrusted()) {
    Element element = elementAt(point);
    if (!element.empty()) {
      if (std::optional<int32_t> pid = platform_.accessibility.pid(element))
        return Sys::appRef(platform_.workspace, *pid);
    }
  }
  std::optional<WindowInfo> window = topWindow(point, windows);
  return window ? Sys::appRef(platform_.workspace, window->pid) : std::nullopt;
}

}  // namespace quorl
