#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/sim/sim_target.h"
#include "text/number_text.h"

namespace quorl {
namespace {

constexpr size_t maxLogLines = 100000;

SimNode* findIn(SimNode& node, std::string_view id) {
  if (node.id == id) return &node;
  for (auto& child : node.children) {
    if (SimNode* found = findIn(*child, id)) return found;
  }
  return nullptr;
}

void markRemoved(SimNode& node) {
  node.removed = true;
  for (auto& child : node.children) markRemoved(*child);
}

std::string lastComponent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parentFolder(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// The simulated desktop models a Mac: its screen saver and login window cover the screen while
// they are in front.
bool locksTheScreen(const std::string& bundleId) {
  return bundleId.starts_with("com.apple.ScreenSaver") || bundleId == "com.apple.loginwindow";
}

RunningApp runningRecord(const SimApp& app) {
  return {app.pid, app.bundleId, app.name, app.policy, app.hidden, app.terminated};
}

Image solidImage(int64_t side, Colour colour) {
  Image image{side, side, {}};
  image.rgba.reserve(static_cast<size_t>(side * side * 4));
  for (int64_t i = 0; i < side * side; ++i) {
    image.rgba.insert(image.rgba.end(), {colour.r, colour.g, colour.b, colour.a});
  }
  return image;
}

}  // namespace

SimNode* findNode(Scene& scene, std::string_view id) {
  for (auto& window : scene.windows) {
    if (SimNode* found = findIn(*window->root, id)) return found;
  }
  return nullptr;
}

std::string describe(const SimNode& node) {
  std::string text = node.role;
  const std::optional<std::string>& label = node.title ? node.title : node.description;
  if (label) return text + " " + JSON(*label).write();
  if (!node.id.empty()) text += " #" + node.id;
  return text;
}

SimDesktop::SimDesktop(Scene scene, ClockMode clock) : scene_(std::move(scene)), clockMode_(clock) {
  lastInputAt_ = clockNow() - scene_.idleSec;
  for (const SimApp& app : scene_.apps) nextPid_ = std::max(nextPid_, app.pid + 1);
}

Platform SimDesktop::platform() { return {*this, *this, *this, *this, *this, *this, *this}; }

// --- the log and the test controls ---

void SimDesktop::record(std::string line) {
  log_.push_back(std::move(line));
  if (log_.size() > maxLogLines) log_.pop_front();
}

std::vector<std::string> SimDesktop::log() const {
  std::lock_guard lock(mutex_);
  return {log_.begin(), log_.end()};
}

void SimDesktop::clearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

Element SimDesktop::element(std::string_view id) {
  std::lock_guard lock(mutex_);
  SimNode* node = findNode(id);
  return node ? elementFor(*node) : Element();
}

void SimDesktop::removeElement(std::string_view id) {
  std::lock_guard lock(mutex_);
  SimNode* node = findNode(id);
  if (!node) return;
  markRemoved(*node);
  if (node->parent) {
    std::erase_if(node->parent->children, [node](const auto& child) { return child.get() == node; });
  }
}

void SimDesktop::silence(std::string_view bundleId) {
  std::lock_guard lock(mutex_);
  for (SimApp& app : scene_.apps) {
    if (app.bundleId == bundleId) app.silent = true;
  }
}

void SimDesktop::setFault(AsyncCall call, std::optional<AsyncFault> fault) {
  std::lock_guard lock(mutex_);
  if (fault) faults_[call] = *fault;
  else faults_.erase(call);
}

void SimDesktop::failEvents(bool fail) {
  std::lock_guard lock(mutex_);
  eventsFail_ = fail;
}

void SimDesktop::setIdle(double seconds) {
  std::lock_guard lock(mutex_);
  lastInputAt_ = clockNow() - seconds;
}

void SimDesktop::update(const std::function<void(Scene&)>& change) {
  std::lock_guard lock(mutex_);
  change(scene_);
}

// --- scene look-ups ---

SimNode* SimDesktop::findNode(std::string_view id) { return quorl::findNode(scene_, id); }

SimApp* SimDesktop::appOf(int32_t pid) {
  if (pid == 0) return nullptr;
  for (SimApp& app : scene_.apps) {
    if (app.running && app.pid == pid) return &app;
  }
  return nullptr;
}

SimApp* SimDesktop::appOf(const SimWindow& window) {
  return window.app ? &scene_.apps[*window.app] : nullptr;
}

SimApp* SimDesktop::appAt(std::string_view path) {
  for (SimApp& app : scene_.apps) {
    if (app.path == path) return &app;
  }
  return nullptr;
}

bool SimDesktop::visible(const SimWindow& window) {
  if (!window.onScreen) return false;
  const SimApp* app = appOf(window);
  return !app || (app->running && !app->terminated && !app->hidden);
}

void SimDesktop::raise(SimWindow& window) {
  auto& windows = scene_.windows;
  auto current = std::ranges::find_if(windows, [&](const auto& w) { return w.get() == &window; });
  if (current == windows.end()) return;
  std::shared_ptr<SimWindow> held = *current;
  windows.erase(current);
  // In front of every window of its own layer and below, behind the higher layers.
  auto place = std::ranges::find_if(windows, [&](const auto& w) { return w->layer <= window.layer; });
  windows.insert(place, std::move(held));
}

void SimDesktop::bringToFront(SimApp& app) {
  app.hidden = false;
  scene_.frontPid = app.pid;
  std::vector<SimWindow*> own;
  for (auto& window : scene_.windows) {
    if (appOf(*window) == &app) own.push_back(window.get());
  }
  // Back to front, so that the application's windows keep their order among themselves.
  for (auto window = own.rbegin(); window != own.rend(); ++window) raise(**window);
}

// --- Clock ---

double SimDesktop::clockNow() const {
  if (clockMode_ == ClockMode::fake) return fakeNow_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double SimDesktop::now() {
  std::lock_guard lock(mutex_);
  return clockNow();
}

void SimDesktop::sleep(double seconds) {
  if (!(seconds > 0)) return;
  {
    std::lock_guard lock(mutex_);
    record("sleep " + fmt(std::round(seconds * 1e6) / 1e3) + "ms");
    if (clockMode_ == ClockMode::fake) {
      fakeNow_ += seconds;
      return;
    }
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void SimDesktop::waitFor(std::condition_variable& signal, std::unique_lock<std::mutex>& lock, double seconds) {
  {
    std::lock_guard guard(mutex_);
    if (clockMode_ == ClockMode::fake) {
      if (seconds > 0) fakeNow_ += seconds;
      return;
    }
  }
  Clock::waitFor(signal, lock, seconds);
}

// --- MainThread ---

void SimDesktop::runSync(const std::function<void()>& work) { work(); }

// --- WindowServer ---

std::vector<RawWindow> SimDesktop::windows() {
  std::lock_guard lock(mutex_);
  std::vector<RawWindow> list;
  for (const auto& window : scene_.windows) {
    if (!visible(*window)) continue;
    const SimApp* app = appOf(*window);
    std::optional<std::string> owner = window->ownerName;
    if (!owner && app) owner = app->name;
    list.push_back({window->pid, window->bounds, owner, window->layer, window->alpha, window->root->title});
  }
  return list;
}

std::vector<RawDisplay> SimDesktop::displays() {
  std::lock_guard lock(mutex_);
  std::vector<RawDisplay> list;
  for (const SimDisplay& display : scene_.displays) {
    auto width = static_cast<int64_t>(std::llround(display.frame.width));
    auto pixelWidth = static_cast<int64_t>(std::llround(display.frame.width * display.scale));
    list.push_back({display.id, display.frame, DisplayMode{width, pixelWidth}});
  }
  return list;
}

std::optional<bool> SimDesktop::sessionLocked() {
  std::lock_guard lock(mutex_);
  if (scene_.locked == true) return true;
  const SimApp* front = scene_.frontPid ? appOf(*scene_.frontPid) : nullptr;
  if (front && front->bundleId && locksTheScreen(*front->bundleId)) return true;
  return scene_.locked;
}

bool SimDesktop::mainDisplayAsleep() {
  std::lock_guard lock(mutex_);
  return scene_.displayAsleep;
}

bool SimDesktop::screenCaptureAllowed() {
  std::lock_guard lock(mutex_);
  return scene_.screenRecording;
}

bool SimDesktop::requestScreenCapture() {
  std::lock_guard lock(mutex_);
  if (scene_.grantOnRequest) scene_.screenRecording = true;
  record(std::string("request screen recording: ") + (scene_.screenRecording ? "granted" : "denied"));
  return scene_.screenRecording;
}

// --- Workspace ---

std::vector<RunningApp> SimDesktop::runningApplications() {
  std::lock_guard lock(mutex_);
  std::vector<RunningApp> list;
  for (const SimApp& app : scene_.apps) {
    if (app.running) list.push_back(runningRecord(app));
  }
  return list;
}

std::optional<RunningApp> SimDesktop::frontApplication() {
  std::lock_guard lock(mutex_);
  const SimApp* app = scene_.frontPid ? appOf(*scene_.frontPid) : nullptr;
  if (!app) return std::nullopt;
  return runningRecord(*app);
}

std::optional<RunningApp> SimDesktop::runningApplication(int32_t pid) {
  std::lock_guard lock(mutex_);
  const SimApp* app = appOf(pid);
  if (!app) return std::nullopt;
  return runningRecord(*app);
}

std::optional<Image> SimDesktop::applicationIcon(int32_t pid, int64_t side) {
  std::lock_guard lock(mutex_);
  const SimApp* app = appOf(pid);
  if (!app || !app->icon || side < 1) return std::nullopt;
  return solidImage(side, *app->icon);
}

std::optional<Image> SimDesktop::fileIcon(const std::string& path, int64_t side) {
  std::lock_guard lock(mutex_);
  const SimApp* app = appAt(path);
  if (!app || !app->icon || side < 1) return std::nullopt;
  return solidImage(side, *app->icon);
}

std::optional<std::string> SimDesktop::applicationPath(const std::string& bundleId) {
  std::lock_guard lock(mutex_);
  for (const SimApp& app : scene_.apps) {
    if (app.path && app.bundleId == bundleId) return app.path;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> SimDesktop::listFolder(const std::string& path) {
  std::lock_guard lock(mutex_);
  bool listable = std::ranges::find(scene_.applicationFolders, path) != scene_.applicationFolders.end();
  std::vector<std::string> entries;
  for (const SimApp& app : scene_.apps) {
    if (!app.path || parentFolder(*app.path) != path) continue;
    listable = true;
    std::string entry = lastComponent(*app.path);
    if (std::ranges::find(entries, entry) == entries.end()) entries.push_back(entry);
  }
  if (!listable) return std::nullopt;
  return entries;
}

std::optional<BundleInfo> SimDesktop::bundle(const std::string& path) {
  std::lock_guard lock(mutex_);
  const SimApp* app = appAt(path);
  if (!app || !app->bundleId) return std::nullopt;
  return BundleInfo{*app->bundleId, lastComponent(path)};
}

std::vector<std::string> SimDesktop::applicationFolders() {
  std::lock_guard lock(mutex_);
  return scene_.applicationFolders;
}

std::string SimDesktop::bundleSuffix() { return ".app"; }

void SimDesktop::launch(const std::string& path, std::function<void(Outcome<int32_t>)> done) {
  Outcome<int32_t> outcome = PlatformError{};
  {
    std::lock_guard lock(mutex_);
    record("launch " + path);
    if (auto fault = faults_.find(AsyncCall::launch); fault != faults_.end()) {
      if (fault->second.stalls) return;
      outcome = PlatformError{fault->second.error};
    } else if (SimApp* app = appAt(path)) {
      if (!app->running || app->terminated) {
        app->running = true;
        app->terminated = false;
        app->hidden = false;
        app->pid = nextPid_++;
        for (auto& window : scene_.windows) {
          if (appOf(*window) == app) window->pid = app->pid;
        }
      }
      bringToFront(*app);
      outcome = app->pid;
    } else {
      outcome = PlatformError{"The application at " + path + " can't be found."};
    }
  }
  done(std::move(outcome));
}

bool SimDesktop::activate(int32_t pid) {
  std::lock_guard lock(mutex_);
  SimApp* app = appOf(pid);
  if (!app || app->terminated) return false;
  record("activate " + appLabel(*app));
  if (!app->staysBehind) bringToFront(*app);
  return true;
}

bool SimDesktop::unhide(int32_t pid) {
  std::lock_guard lock(mutex_);
  SimApp* app = appOf(pid);
  if (!app || app->terminated) return false;
  record("unhide " + appLabel(*app));
  app->hidden = false;
  return true;
}

// Simulated applications build their trees without being told.
std::optional<std::string> SimDesktop::accessibilitySwitch(int32_t) { return std::nullopt; }

std::optional<std::string> SimDesktop::hostName() {
  std::lock_guard lock(mutex_);
  return scene_.hostName;
}

OSVersion SimDesktop::osVersion() {
  std::lock_guard lock(mutex_);
  return scene_.osVersion;
}

}  // namespace quorl
