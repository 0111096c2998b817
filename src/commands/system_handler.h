#pragma once

// The one request handler: routes each command by name to its operation, behind the gate the
// command's row names, and gathers the facts snapshot after every request.

#include <cstdint>
#include <functional>
#include <string>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "accessibility/ax_reader.h"
#include "apps/apps.h"
#include "guard/guard.h"
#include "input/poster.h"
#include "platform/platform.h"
#include "protocol/cancellation.h"
#include "protocol/json.h"
#include "protocol/request.h"
#include "protocol/request_handler.h"
#include "screen/geometry.h"

namespace quorl {

class SystemHandler : public RequestHandler {
 public:
  explicit SystemHandler(Platform platform);
  SystemHandler(const SystemHandler&) = delete;
  SystemHandler& operator=(const SystemHandler&) = delete;

  JSON handle(const Request& request, Cancellation& cancel) override;
  // Always answers a snapshot.
  std::optional<JSON> facts() override;

  // What must hold before a command runs; a command refused there has read none of its
  // parameters and done nothing.
  enum class Gate {
    none,
    // The process may use accessibility.
    accessibility,
    // Accessibility, and the screen is not locked: input can be posted.
    inputReady,
  };
  using Operation = JSON (SystemHandler::*)(const Request&, const Cancellation&);
  struct Command {
    std::string_view name;
    Gate gate;
    Operation run;
  };
  // Every command, matched by exact name.
  static const std::vector<Command>& commands();

 private:
  void passGate(Gate gate);

  // Commands answered by the dispatcher itself.
  JSON hello(const Request& request, const Cancellation& cancel);
  JSON snapshot(const Request& request, const Cancellation& cancel);
  JSON listApps(const Request& request, const Cancellation& cancel);
  JSON appInfo(const Request& request, const Cancellation& cancel);
  JSON open(const Request& request, const Cancellation& cancel);
  JSON activate(const Request& request, const Cancellation& cancel);
  JSON captureScreen(const Request& request, const Cancellation& cancel);
  JSON forget(const Request& request, const Cancellation& cancel);
  JSON requestPermission(const Request& request, const Cancellation& cancel);

  // Looking at windows and elements.
  JSON read(const Request& request, const Cancellation& cancel);
  std::pair<int32_t, AppRef> readTarget(const AllowedSet& allowed);
  // Fails the read of an application for which the reader found no window: no window on screen
  // (refused, noApp), or windows without an accessibility tree (failed, saying how to go on).
  [[noreturn]] void noWindowToRead(int32_t pid, const AppRef& app);
  JSON inspect(const Request& request, const Cancellation& cancel);
  JSON inspectAt(const Request& request, const Cancellation& cancel);
  JSON inspectFocused(const Request& request, const Cancellation& cancel);
  // A ref's live element and the centre of its frame, checked to be what a click there reaches.
  struct Target {
    Element element;
    Point point;
    // What the hit test finds at the point: the element or one inside it.
    Element hit;
  };
  Target target(int64_t ref, const AllowedSet& allowed);
  // The name of what a click reaches: the element the hit test found, else the nearest of its
  // ancestors with a name, up to the element asked for; empty when none up to it has one.
  std::string nameOfHit(Element hit, const Element& asked);
  std::optional<Rect> frameAfterScrolling(const Element& element, const std::optional<Rect>& before);

  // Pointer and keyboard commands.
  JSON click(const Request& request, const Cancellation& cancel);
  JSON scroll(const Request& request, const Cancellation& cancel);
  JSON drag(const Request& request, const Cancellation& cancel);
  JSON type(const Request& request, const Cancellation& cancel);
  JSON key(const Request& request, const Cancellation& cancel);
  // The guard's facts for keyboard input into `focus`, the focused element as read (absent when
  // it cannot be told).
  GuardFacts keyFacts(const std::optional<Element>& focus);
  // The guard on keyboard input into what has the focus now: refuses with `message`, or, where the
  // focus cannot be read, with a message that says so. Answers the focused element it found.
  // `progress` ends the message of a refusal that says why (a password field, secure input), when
  // some of the text was typed before it.
  std::optional<Element> guardKeyboard(const InputKind& kind, const AllowedSet& allowed, std::string message,
                                       const std::string& progress = "");
  // Whether the focus is on `element` or inside it, polled for about 300 ms.
  bool waitFocus(const Element& element);

  // Checks shared by the commands that act on or look at an element.
  void ensureAllowed(const Element& element, const AllowedSet& allowed);
  bool safeOnly(const Request& request, const Element& element);
  GuardFacts pointerFacts(Point point);
  // The processes input for the applications `allowed` may reach.
  Receivers receivers(const AllowedSet& allowed);
  // Runs one operation of the poster: an event that would have reached a process outside its
  // receivers is refused with `message`, naming that process's application when known.
  void deliver(std::string message, const std::function<void()>& posting);

  // The application under a screen point, for the facts snapshot.
  std::optional<AppRef> appUnderPointer(Point point, const std::vector<WindowInfo>& windows);

  // Small platform look-ups.
  // The element the hit test finds at a point; empty when none.
  Element elementAt(Point point);
  // The application that owns an element; absent for an empty element, an unreadable process id
  // or a process that is no application with a bundle id.
  std::optional<AppRef> appOf(const Element& element);
  std::optional<AppRef> frontApp();
  // A running application as the guard names it: none without a bundle id; the name falls back
  // to the bundle id.
  static std::optional<AppRef> appRef(const RunningApp& app);
  std::string_view kindOf(const Element& element);
  // The element's title or description on one line; empty for none.
  std::string nameOf(const Element& element);

  Platform platform_;
  AXReader ax_;
  Poster poster_;
  Apps apps_;
};

}  // namespace quorl
