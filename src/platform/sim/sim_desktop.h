#pragma once

// The simulated desktop: a full backend of the port over a scene (scene.h). It reacts like a
// desktop — a click focuses a text field, toggles a check box, selects a tab or row, presses a
// button and brings its window to the front; typing edits the focused field; launching shows an
// application's windows; a screenshot is rendered from the windows — and it records what was
// done to it for tests.
//
// Threads: every call takes the desktop's one lock, so any thread may call. Completion callbacks
// run on the calling thread before the asynchronous call returns, never under the lock.
// `runSync` runs the work at once on the calling thread; the executable serves the main thread
// with a `MainLoop` (main_loop.h) instead.
//
// The log: one line per thing done, in order —
//   mouse moved X,Y | mouse dragged X,Y | mouse down|up left|right X,Y [click N]
//   key down|up CODE flags FLAGS [text "…"]      key down|up secure (N characters)
//   scroll line|pixel WHEEL1,WHEEL2 at X,Y
//   focus|press|toggle|select|expand|collapse|type|delete <element> …   (effects of events)
//   set NAME VALUE on <element>: ok|failed        action NAME on <element>: ok|failed
//   tree read begins at <element> | tree read ends
//   launch PATH | activate|unhide <app> | request accessibility|screen recording: granted|denied
//   screenshot display ID WxH of <bundle ids> | shareable content
//   sleep Nms
// Typing that goes into a password field is logged as a count of characters, never as text or
// key codes, and its value reads as bullets.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/scene.h"

namespace quorl {

// Fake: time stands still except while someone sleeps or waits, and a sleep or wait returns at once
// having moved it on (unit tests of pauses, polls and time-outs). Real: the steady clock and real
// sleeps.
enum class ClockMode { fake, real };

enum class AsyncCall { shareableContent, screenshot, launch };

// A fault of an asynchronous call: it never answers (so the caller's time-out fires), or it
// answers this error.
struct AsyncFault {
  bool stalls = false;
  std::string error;
};

class SimDesktop final : public Accessibility,
                         public Input,
                         public WindowServer,
                         public ScreenCapture,
                         public Workspace,
                         public Clock,
                         public MainThread {
 public:
  SimDesktop(Scene scene, ClockMode clock);

  // Every group served by this desktop, the main thread included.
  Platform platform();

  // --- for tests and the demo ---

  std::vector<std::string> log() const;
  void clearLog();
  // The element the scene names `id` (a window's id names its AXWindow element); empty when
  // there is none.
  Element element(std::string_view id);
  // The element `id` and its descendants leave the desktop: references to them answer absent.
  void removeElement(std::string_view id);
  // The application stops answering accessibility calls: each one waits out its messaging
  // time-out on the desktop's clock, then answers absent or false.
  void silence(std::string_view bundleId);
  // Injects a fault into one kind of asynchronous call until cleared with std::nullopt.
  void setFault(AsyncCall call, std::optional<AsyncFault> fault);
  // While set, no event can be created: `post` answers false and nothing happens.
  void failEvents(bool fail);
  // Seconds since the last input, as if a person had last touched the desktop that long ago.
  void setIdle(double seconds);
  // Changes the scene in place (session flags, titles, windows …) under the desktop's lock;
  // `change` must not call the desktop.
  void update(const std::function<void(Scene&)>& change);

  // --- Accessibility ---
  bool isTrusted() override;
  bool requestTrust() override;
  Element systemWide() override;
  Element applicationElement(int32_t pid) override;
  std::optional<AXValue> attribute(const Element& element, std::string_view name) override;
  bool setAttribute(const Element& element, std::string_view name, const AXValue& value) override;
  bool performAction(const Element& element, std::string_view action) override;
  std::optional<Element> focusedElement() override;
  Element elementAt(const Element& root, float x, float y) override;
  std::optional<int32_t> pid(const Element& element) override;
  void setMessagingTimeout(const Element& element, double seconds) override;
  void beginTreeRead(const Element& root) override;
  void endTreeRead() override;

  // --- Input ---
  bool post(const InputEvent& event) override;
  Delivery postFor(const InputEvent& event, const Receivers& receivers) override;
  // The simulated applications handle each event as it is posted.
  bool awaitHandled(double) override { return true; }
  void releaseAll() override;
  std::optional<Point> pointerLocation() override;
  double secondsSinceLastInput() override;
  bool secureInputOn() override;
  std::optional<std::string> keyCharacter(uint16_t keyCode) override;

  // --- WindowServer ---
  std::vector<RawWindow> windows() override;
  std::vector<RawDisplay> displays() override;
  std::optional<bool> sessionLocked() override;
  bool mainDisplayAsleep() override;
  bool screenCaptureAllowed() override;
  bool requestScreenCapture() override;

  // --- ScreenCapture ---
  void shareableContent(std::function<void(Outcome<ShareableContent>)> done) override;
  void screenshot(uint32_t displayId, const std::vector<std::string>& bundleIds, PixelSize size,
                  std::function<void(Outcome<Image>)> done) override;

  // --- Workspace ---
  std::vector<RunningApp> runningApplications() override;
  std::optional<RunningApp> frontApplication() override;
  std::optional<RunningApp> runningApplication(int32_t pid) override;
  std::optional<Image> applicationIcon(int32_t pid, int64_t side) override;
  std::optional<Image> fileIcon(const std::string& path, int64_t side) override;
  std::optional<std::string> applicationPath(const std::string& bundleId) override;
  std::optional<std::vector<std::string>> listFolder(const std::string& path) override;
  std::optional<BundleInfo> bundle(const std::string& path) override;
  std::vector<std::string> applicationFolders() override;
  std::string bundleSuffix() override;
  void launch(const std::string& path, std::function<void(Outcome<int32_t>)> done) override;
  bool activate(int32_t pid) override;
  bool unhide(int32_t pid) override;
  std::optional<std::string> accessibilitySwitch(int32_t pid) override;
  std::optional<std::string> hostName() override;
  OSVersion osVersion() override;

  // --- Clock ---
  double now() override;
  void sleep(double seconds) override;
  // On the fake clock nothing can arrive during the wait that had not arrived before it (every
  // completion runs before its call returns), so the wait moves time on by `seconds` and returns
  // at once instead of blocking in real time.
  void waitFor(std::condition_variable& signal, std::unique_lock<std::mutex>& lock, double seconds) override;

  // --- MainThread ---
  void runSync(const std::function<void()>& work) override;

 private:
  struct Target;  // what an Element names, resolved under the lock

  // All below expect the lock held.
  void record(std::string line);
  double clockNow() const;
  SimApp* appOf(int32_t pid);
  SimApp* appOf(const SimWindow& window);
  SimApp* appAt(std::string_view path);
  SimNode* findNode(std::string_view id);
  bool alive(const SimNode& node);
  bool visible(const SimWindow& window);
  std::optional<Target> resolve(const Element& element);
  // The messaging time-out to wait out when `target` belongs to a silent application, else 0.
  double silentWait(const Target& target);
  std::optional<AXValue> nodeAttribute(SimNode& node, std::string_view name);
  std::optional<AXValue> appAttribute(SimApp& app, std::string_view name);
  Element elementFor(SimNode& node);
  Element appElement(const SimApp& app);
  SimNode* focusedNode();
  // The front-most visible window at a point (of one process only, when given).
  SimWindow* windowAt(Point point, std::optional<int32_t> onlyPid);
  std::string label(const Element& element);
  void bringToFront(SimApp& app);
  void raise(SimWindow& window);
  bool setFocus(SimNode& node, bool focused);

  // Input effects (sim_input.cc).
  bool postLocked(const InputEvent& event);
  void mouseEffect(const MouseEvent& event);
  void keyEffect(const KeyEvent& event);
  void click(SimNode& node);
  void insertText(SimNode& field, const std::string& text);
  void moveFocus(bool backwards);
  bool typesIntoSecureField(const KeyEvent& event);
  // The process a pressing event would reach: the front application for keys, the window at the
  // point for buttons, wheels and the steps of a drag (a drop lands there); absent for a release
  // or a move, which go out unchecked.
  std::optional<std::optional<int32_t>> pressReceiver(const InputEvent& event);

  Image render(const SimDisplay& display, const std::vector<std::string>& bundleIds, PixelSize size);

  mutable std::mutex mutex_;
  Scene scene_;
  const ClockMode clockMode_;
  double fakeNow_ = 0;
  double lastInputAt_ = 0;
  std::deque<std::string> log_;
  std::map<AsyncCall, AsyncFault> faults_;
  bool eventsFail_ = false;
  double defaultTimeout_ = 6;
  std::map<int32_t, double> appTimeouts_;
  std::weak_ptr<SimNode> pressed_;
  int32_t nextPid_ = 2000;
};

// A scene's node by id; null when there is none.
SimNode* findNode(Scene& scene, std::string_view id);

// How the log names an element: its role, then its title, description or id when it has one.
std::string describe(const SimNode& node);

}  // namespace quorl
