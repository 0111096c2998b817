#pragma once

// The port: everything quorl-computer needs from the operating system, as a few narrow
// interfaces. The platform-free code (the accessibility reader, the event poster, the
// applications service, the system queries, the screen capture and the command handler) talks to
// the desktop only through these; a backend under src/platform/<name>/ implements them and
// decides nothing that the platform-free code could decide.
//
// Contract
//
// - Implementers: one backend per process implements every interface below (the simulated
//   desktop in sim/, one object; the X11 + AT-SPI2 desktop in x11/, one object per group).
//   `main` creates it once and hands the groups out by reference through `Platform`; there are
//   no singletons.
// - Threads: every call is made from the request queue, one call at a time, except for
//   (a) the work handed to `MainThread::runSync`, which runs on the main thread while the request
//   queue waits for it, and (b) the completion callbacks of the asynchronous calls
//   (`ScreenCapture::shareableContent`, `ScreenCapture::screenshot`, `ApplicationControl::launch`),
//   which a backend may call on a thread of its own choosing.
//   `RunningApplications::runningApplications` and `RunningApplications::frontApplication` are
//   called only on the main thread (through `runSync`); a backend that has no such rule still
//   answers them anywhere. `Clock` may be used anywhere.
// - Coordinates: global display coordinates in points, a double-precision `Point`/`Rect`
//   (src/platform/coordinates.h), origin at the top left of the main display, y growing downwards.
//   Hit tests and pointer events use this one space. Images are in pixels.
// - Units: seconds (double) for every time and duration; key codes are the 16-bit virtual key
//   codes of the Apple ANSI keyboard (0 "a", 36 Return, 105 F13) and modifier flags the event-flag
//   masks shift 0x20000, control 0x40000, option 0x80000, command 0x100000, fn 0x800000 — the
//   values `KeyStroke` carries; a backend of another system translates them.
// - Text is UTF-8 everywhere.
// - Failure: no call throws across the port. A call that cannot answer answers absent
//   (`std::nullopt`, an empty `Element`), empty (an empty list), false, or a `PlatformError`
//   carrying the platform's own description, as each call says. Attribute reads of an element
//   that vanished, or of an application that does not answer within the messaging time-out,
//   answer absent.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/coordinates.h"

namespace quorl {

// ---------------------------------------------------------------------------------------------
// Value types

// An RGBA image: 8 bits per channel, not premultiplied, rows top to bottom, no padding
// (`rgba.size() == width * height * 4`).
struct Image {
  int64_t width = 0;
  int64_t height = 0;
  std::vector<uint8_t> rgba;
  friend bool operator==(const Image&, const Image&) = default;
};

// The platform's description of a failed asynchronous call, passed on as the error's message.
struct PlatformError {
  std::string message;
  friend bool operator==(const PlatformError&, const PlatformError&) = default;
};

// The outcome of an asynchronous call: a value or the platform's error.
template <class T>
using Outcome = std::variant<T, PlatformError>;

// ---------------------------------------------------------------------------------------------
// Accessibility

// A backend's own reference to one accessibility element (a node of the scene, an AT-SPI
// accessible, the system-wide or an application element). Only the backend that made it looks
// inside.
class ElementHandle {
 public:
  virtual ~ElementHandle() = default;
  // Whether both handles name the same element of the desktop.
  virtual bool sameElement(const ElementHandle& other) const = 0;
};

// A copyable counted reference to an accessibility element. Holding one keeps the reference, not
// the element: an element that left the desktop still compares and copies, and its reads answer
// absent. A default-constructed Element is empty and names nothing.
class Element {
 public:
  Element() = default;
  explicit Element(std::shared_ptr<const ElementHandle> handle) : handle_(std::move(handle)) {}

  bool empty() const { return handle_ == nullptr; }
  explicit operator bool() const { return handle_ != nullptr; }

  // For the backend that made the element: its handle, or null when empty.
  const ElementHandle* handle() const { return handle_.get(); }

  // The same element of the desktop; two empty Elements are equal.
  friend bool operator==(const Element& a, const Element& b) {
    if (a.handle_ == b.handle_) return true;
    if (!a.handle_ || !b.handle_) return false;
    return a.handle_->sameElement(*b.handle_);
  }

 private:
  std::shared_ptr<const ElementHandle> handle_;
};

// One attribute value: text, number, boolean, element, list of elements, point or size. A
// backend answers booleans as bool and numbers as double; attributed text as its plain text.
using AXValue = std::variant<std::string, double, bool, Element, std::vector<Element>, Point, Size>;

class Accessibility {
 public:
  virtual ~Accessibility() = default;

  // Whether this process may use accessibility.
  virtual bool isTrusted() = 0;
  // Asks for the permission; the system may show its prompt. Answers whether trusted now.
  virtual bool requestTrust() = 0;

  // The element that stands for the whole desktop: hit tests and "AXFocusedUIElement" start here.
  virtual Element systemWide() = 0;
  // The application element of a process; empty when the backend cannot make one.
  virtual Element applicationElement(int32_t pid) = 0;

  // One named attribute ("AXRole", "AXChildren", "AXPosition", …); absent when the element has
  // no such attribute, the value is empty, the element is gone or does not answer. A list that
  // the element does report is answered even when empty: an empty "AXVisibleRows" means no rows
  // are showing, which is not the same as having no such attribute.
  virtual std::optional<AXValue> attribute(const Element& element, std::string_view name) = 0;
  // Sets one named attribute ("AXFocused", "AXFrontmost"); answers whether it was set.
  virtual bool setAttribute(const Element& element, std::string_view name, const AXValue& value) = 0;
  // Performs one named action ("AXScrollToVisible", "AXPress"); answers whether it was performed.
  virtual bool performAction(const Element& element, std::string_view action) = 0;

  // The element with the keyboard focus in the application in front: empty when nothing has the
  // focus there or that application exposes no accessibility tree; absent when the focus cannot be
  // told (the application does not answer in time, the accessibility bus is gone, or nothing the
  // application says names its focused element). The system-wide element's "AXFocusedUIElement"
  // is the same element, without telling "none" from "cannot be told".
  virtual std::optional<Element> focusedElement() = 0;

  // The deepest element at a point, asked of `root` (normally the system-wide element), with the
  // coordinates in single precision as the platform takes them; empty when there is none.
  virtual Element elementAt(const Element& root, float x, float y) = 0;
  // The process that owns an element; absent when it cannot be read.
  virtual std::optional<int32_t> pid(const Element& element) = 0;
  // How long calls on this element (on the system-wide element: every call) wait for the owning
  // application before answering absent.
  virtual void setMessagingTimeout(const Element& element, double seconds) = 0;

  // A tree read of `root` and its descendants is about to start / has ended. A backend that can
  // fetch a subtree in one round trip may do so here and answer the attribute reads in between
  // from what it fetched; the answers must be what the reads would answer anyway. Calls do not
  // nest. Use `TreeReadScope` rather than calling these directly.
  virtual void beginTreeRead(const Element& root) = 0;
  virtual void endTreeRead() = 0;
};

// Brackets one tree read, ending it also when the read fails (cancellation).
class TreeReadScope {
 public:
  TreeReadScope(Accessibility& accessibility, const Element& root) : accessibility_(accessibility) {
    accessibility_.beginTreeRead(root);
  }
  ~TreeReadScope() { accessibility_.endTreeRead(); }
  TreeReadScope(const TreeReadScope&) = delete;
  TreeReadScope& operator=(const TreeReadScope&) = delete;

 private:
  Accessibility& accessibility_;
};

// ---------------------------------------------------------------------------------------------
// Input

enum class MouseButton { left, right };

struct MouseEvent {
  enum class Type { moved, down, up, dragged };
  Type type = Type::moved;
  // Moved and dragged events carry the left button.
  MouseButton button = MouseButton::left;
  Point position;
  // 1 for the first click of a sequence, 2 for the second of a double click; 0 leaves it unset.
  int64_t clickState = 0;
  friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

struct KeyEvent {
  bool down = true;
  uint16_t keyCode = 0;
  uint64_t flags = 0;
  // Text the event types instead of what the key code would type (the Unicode string of the
  // event); absent for a plain key press.
  std::optional<std::string> text;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

enum class ScrollUnit { pixel, line };

struct ScrollEvent {
  ScrollUnit unit = ScrollUnit::line;
  // Vertical axis, positive scrolls up.
  int32_t wheel1 = 0;
  // Horizontal axis, positive scrolls left.
  int32_t wheel2 = 0;
  friend bool operator==(const ScrollEvent&, const ScrollEvent&) = default;
};

using InputEvent = std::variant<MouseEvent, KeyEvent, ScrollEvent>;

// The processes whose windows a piece of input may reach: those of the applications a request
// allows.
using Receivers = std::vector<int32_t>;

// What became of one event posted for some receivers.
struct Delivery {
  enum class Outcome { posted, notCreated, elsewhere };
  Outcome outcome = Outcome::posted;
  // For `elsewhere`: the process whose window, grab or shortcut would have taken the event, when
  // it can be told.
  std::optional<int32_t> receiver;
  friend bool operator==(const Delivery&, const Delivery&) = default;
};

class Input {
 public:
  virtual ~Input() = default;

  // Creates and posts one event into the system's event stream; answers false when the event
  // could not be created (nothing was posted then).
  virtual bool post(const InputEvent& event) = 0;
  // Posts one event only if what it sets off reaches a window of `receivers`: the backend finds
  // where the event goes now (the window with the keyboard focus, or under the point; a client
  // that grabbed the keyboard or the pointer; a client that took the key combination as a
  // shortcut) and posts it in the same step, which no other client can come between. A drag's
  // steps and its drop are checked against the window under their point (the drop lands there);
  // one that would cross into another window is not made, and the button is let go short of it.
  // A release (key up, button up) always goes out, so that nothing stays pressed. A check made
  // before this call can be outdated by the time the event is posted; this one cannot.
  virtual Delivery postFor(const InputEvent& event, const Receivers& receivers) = 0;
  // Waits until the application with the keyboard focus has handled the input posted so far, at
  // most `seconds`; answers whether it said so (false when it cannot be asked or did not answer
  // in time).
  virtual bool awaitHandled(double seconds) = 0;
  // Lets go of every key and button this process holds down and gives back what it changed in
  // the keyboard mapping; posts nothing afterwards. For the end of the process.
  virtual void releaseAll() = 0;
  // Where the pointer is now; absent when it cannot be read.
  virtual std::optional<Point> pointerLocation() = 0;
  // Seconds since the last input event of any kind reached the system, whoever made it.
  virtual double secondsSinceLastInput() = 0;
  // Whether secure event input is on (a password field has the keyboard somewhere).
  virtual bool secureInputOn() = 0;
  // The text a key code types with no modifier on the current keyboard layout; absent when it
  // types nothing (a dead key, a function key) or the layout cannot be read.
  virtual std::optional<std::string> keyCharacter(uint16_t keyCode) = 0;
};

// ---------------------------------------------------------------------------------------------
// Window server and session

// One on-screen window as the window server describes it, before any defaults: a field the
// server did not give is absent.
struct RawWindow {
  std::optional<int32_t> pid;
  std::optional<Rect> bounds;
  std::optional<std::string> ownerName;
  std::optional<int64_t> layer;
  std::optional<double> alpha;
  std::optional<std::string> title;
  friend bool operator==(const RawWindow&, const RawWindow&) = default;
};

// A display's current mode: its width in points and in pixels.
struct DisplayMode {
  int64_t width = 0;
  int64_t pixelWidth = 0;
  friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

struct RawDisplay {
  uint32_t id = 0;
  Rect bounds;
  // Absent when the mode cannot be read.
  std::optional<DisplayMode> mode;
  friend bool operator==(const RawDisplay&, const RawDisplay&) = default;
};

class WindowServer {
 public:
  virtual ~WindowServer() = default;

  // The on-screen windows without desktop elements, front to back; empty when unreadable.
  virtual std::vector<RawWindow> windows() = 0;
  // The active displays in the platform's order; empty when unreadable.
  virtual std::vector<RawDisplay> displays() = 0;
  // Whether the session shows its lock screen, screen saver or login window (each backend knows
  // its platform's signs): absent when the session does not say.
  virtual std::optional<bool> sessionLocked() = 0;
  // Whether the main display sleeps.
  virtual bool mainDisplayAsleep() = 0;
  // Whether this process may record the screen; never prompts.
  virtual bool screenCaptureAllowed() = 0;
  // Asks for the permission; the system may show its prompt. Answers whether allowed now.
  virtual bool requestScreenCapture() = 0;
};

// ---------------------------------------------------------------------------------------------
// Screen capture

// What can be captured now: the displays and the bundle ids of the applications, in the
// platform's order.
struct ShareableContent {
  std::vector<uint32_t> displayIds;
  std::vector<std::string> bundleIds;
  friend bool operator==(const ShareableContent&, const ShareableContent&) = default;
};

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;

  // Asks for the shareable content (on-screen windows only). `done` is called at most once:
  // maybe before this call returns, maybe later on another thread, maybe after the caller
  // stopped waiting, so it must own what it touches. A platform that never answers leaves the
  // caller to its time-out.
  virtual void shareableContent(std::function<void(Outcome<ShareableContent>)> done) = 0;
  // One screenshot of the whole display `displayId`, showing only the windows of the
  // applications `bundleIds` (and never the pointer), delivered at exactly `size` pixels.
  // `done` as above.
  virtual void screenshot(uint32_t displayId, const std::vector<std::string>& bundleIds, PixelSize size,
                          std::function<void(Outcome<Image>)> done) = 0;
};

// ---------------------------------------------------------------------------------------------
// Workspace

enum class ActivationPolicy { regular, accessory, prohibited };

// One running application as the workspace describes it at the moment of asking.
struct RunningApp {
  int32_t pid = 0;
  std::optional<std::string> bundleId;
  std::optional<std::string> name;
  ActivationPolicy policy = ActivationPolicy::regular;
  bool hidden = false;
  bool terminated = false;
  friend bool operator==(const RunningApp&, const RunningApp&) = default;
};

// An application bundle on disk.
struct BundleInfo {
  std::string bundleId;
  std::string displayName;
  friend bool operator==(const BundleInfo&, const BundleInfo&) = default;
};

struct OSVersion {
  int64_t major = 0;
  int64_t minor = 0;
  int64_t patch = 0;
  friend bool operator==(const OSVersion&, const OSVersion&) = default;
};

// The applications that run now: who they are and which is in front.
class RunningApplications {
 public:
  virtual ~RunningApplications() = default;

  // The running applications in the workspace's order (main thread).
  virtual std::vector<RunningApp> runningApplications() = 0;
  // The frontmost application; absent when there is none (main thread).
  virtual std::optional<RunningApp> frontApplication() = 0;
  // The running application of a process; absent when the process is not one.
  virtual std::optional<RunningApp> runningApplication(int32_t pid) = 0;
};

// Starting applications, bringing them forward, and what is known of one running application.
class ApplicationControl {
 public:
  virtual ~ApplicationControl() = default;

  // Launches the application at `path` and activates it; `done` gets the new process id or the
  // platform's error, as for the screen capture calls.
  virtual void launch(const std::string& path, std::function<void(Outcome<int32_t>)> done) = 0;
  // Asks a running application to come to the front / to show its hidden windows; answers
  // whether the request was accepted (not whether it happened yet).
  virtual bool activate(int32_t pid) = 0;
  virtual bool unhide(int32_t pid) = 0;
  // The icon of a running application, drawn into a `side` × `side` image; absent when there is
  // no icon or it cannot be drawn.
  virtual std::optional<Image> applicationIcon(int32_t pid, int64_t side) = 0;
  // For a running application that shows windows but no accessibility tree: what its toolkit
  // must be started with to expose one, as a sentence; absent when nothing is known to be needed.
  virtual std::optional<std::string> accessibilitySwitch(int32_t pid) = 0;
};

// The applications installed on disk.
class InstalledApplications {
 public:
  virtual ~InstalledApplications() = default;

  // The path of the installed application with this bundle id; absent when none is known.
  virtual std::optional<std::string> applicationPath(const std::string& bundleId) = 0;
  // The entry names of a folder; absent when it cannot be listed.
  virtual std::optional<std::vector<std::string>> listFolder(const std::string& path) = 0;
  // The bundle at a path with its id and the file manager's display name of the path; absent
  // when it cannot be opened or has no bundle id.
  virtual std::optional<BundleInfo> bundle(const std::string& path) = 0;
  // The folders that hold installed applications, in search order.
  virtual std::vector<std::string> applicationFolders() = 0;
  // How the name of an installed application's entry in those folders ends (".app" for a
  // bundle, ".desktop" for a desktop entry).
  virtual std::string bundleSuffix() = 0;
  // The icon of a file, drawn into a `side` × `side` image; absent when there is no icon or it
  // cannot be drawn.
  virtual std::optional<Image> fileIcon(const std::string& path, int64_t side) = 0;
};

// The computer itself.
class Host {
 public:
  virtual ~Host() = default;

  // The computer's localized name; absent when it has none.
  virtual std::optional<std::string> hostName() = 0;
  virtual OSVersion osVersion() = 0;
};

// The whole workspace, as a backend implements it; each user takes the part it needs.
class Workspace : public RunningApplications,
                  public ApplicationControl,
                  public InstalledApplications,
                  public Host {};

// ---------------------------------------------------------------------------------------------
// Clock

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on one clock of the process; only differences between readings mean anything.
  virtual double now() = 0;
  // Blocks the calling thread for `seconds` (nothing when zero or less).
  virtual void sleep(double seconds) = 0;
  // Waits on `signal` (with `lock` held) for at most `seconds` of this clock, or until notified;
  // it may return early. A clock whose time is not real time overrides it so that nothing waits
  // in real time for a signal that will not come.
  virtual void waitFor(std::condition_variable& signal, std::unique_lock<std::mutex>& lock, double seconds) {
    signal.wait_for(lock, std::chrono::duration<double>(seconds));
  }
};

// ---------------------------------------------------------------------------------------------
// Main thread

class MainThread {
 public:
  virtual ~MainThread() = default;
  // Runs `work` on the main thread and returns when it has run; runs it at once when called on
  // the main thread. An exception thrown by `work` is thrown on to the caller. The main thread
  // must never wait for the caller meanwhile.
  virtual void runSync(const std::function<void()>& work) = 0;
};

// ---------------------------------------------------------------------------------------------
// The backend as a whole: each user takes the groups it needs.
struct Platform {
  Accessibility& accessibility;
  Input& input;
  WindowServer& windowServer;
  ScreenCapture& screenCapture;
  Workspace& workspace;
  Clock& clock;
  MainThread& mainThread;
};

}  // namespace quorl
