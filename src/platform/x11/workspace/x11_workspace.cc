#include "platform/x11/workspace/x11_workspace.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/linux/workspace/app_identity.h"
#include "platform/linux/workspace/desktop_entries.h"
#include "platform/linux/workspace/host_info.h"
#include "platform/linux/workspace/icon_theme.h"
#include "platform/linux/workspace/text_file.h"
#include "platform/linux/workspace/toolkit_switches.h"
#include "platform/x11/base/window_activation.h"
#include "platform/x11/workspace/xsettings.h"

extern char** environ;

namespace quorl {
namespace {

// How long a launch waits for the application's first window: less than the callers' own time-out
// of a launch, so that they get this message rather than a bare time-out.
constexpr auto windowWait = std::chrono::seconds(15);
constexpr auto windowPollInterval = std::chrono::milliseconds(50);

// The window that stands for a process: its front-most normal window, else its front-most one.
const XWindow* mainWindow(const std::vector<const XWindow*>& windows) {
  auto normal = std::ranges::find_if(windows, [](const XWindow* window) { return window->normal; });
  return normal != windows.end() ? *normal : windows.front();
}

std::vector<const XWindow*> windowsOf(const std::vector<XWindow>& windows, int32_t pid) {
  std::vector<const XWindow*> owned;
  for (const XWindow& window : windows) {
    if (window.pid == pid) owned.push_back(&window);
  }
  return owned;
}

// What a process without a window says about its application: its accessible name stands in for
// WM_CLASS.
AppClues accessoryClues(int32_t pid, const std::string& accessibleName) {
  AppClues clues = processClues(pid);
  clues.classNames = {accessibleName};
  return clues;
}

RunningApp accessoryApp(int32_t pid, const std::string& accessibleName, const std::vector<InstalledEntry>& entries) {
  RunningApp app;
  app.pid = pid;
  app.policy = ActivationPolicy::accessory;
  const AppClues clues = accessoryClues(pid, accessibleName);
  if (const InstalledEntry* entry = matchingEntry(clues, entries); entry && !entry->entry.name.empty()) {
    app.name = entry->entry.name;
  }
  app.bundleId = bundleIdOf(clues, entries);
  if (!app.name && !accessibleName.empty()) app.name = accessibleName;
  return app;
}

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The owners of the C structures posix_spawn takes.
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};
struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// Starts the program detached from this process: in a session of its own, with the standard
// streams on /dev/null (an application that outlives us must not write into the host's pipes, nor
// die of SIGPIPE when the host closes them), none of our other descriptors, default signal
// handling and no blocked signals (we ignore SIGPIPE). Answers the process id, or the errno
// description of why it could not start.
Outcome<int32_t> spawnDetached(const std::vector<std::string>& arguments,
                                        const std::optional<std::string>& workingDirectory) {
  SpawnActions actions;
  posix_spawn_file_actions_addopen(&actions.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions.actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions.actions, 3);
  if (workingDirectory) posix_spawn_file_actions_addchdir_np(&actions.actions, workingDirectory->c_str());
  SpawnAttributes attributes;
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes.attributes, &none);
  posix_spawnattr_setsigdefault(&attributes.attributes, &all);
  posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], &actions.actions, &attributes.attributes, argv.data(), environ);
  if (error != 0) return PlatformError{arguments.front() + ": " + std::strerror(error)};
  return static_cast<int32_t>(pid);
}

// Why a process that ended did not start the application; absent when it ended well (it may
// have handed over to another process, as single-instance applications do).
std::optional<std::string> exitProblem(const std::string& program, int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return program + " exited with status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) return program + " was ended by signal " + std::to_string(WTERMSIG(status));
  return std::nullopt;
}

// Why an entry cannot be started; absent when it can.
std::optional<std::string> launchProblem(const std::optional<DesktopEntry>& entry) {
  if (!entry) return "it is not a desktop entry";
  if (!isApplication(*entry)) return "it is not an application entry";
  if (!entry->exec) return "it has no Exec line";
  if (entry->terminal) return "it runs in a terminal";
  return std::nullopt;
}

}  // namespace

X11Workspace::X11Workspace(XConnection* connection, AccessibleApplications accessibleApplications)
    : connection_(connection), accessibleApplications_(std::move(accessibleApplications)) {}

std::optional<std::string> X11Workspace::bundleIdOf(const XWindow& window) {
  return identify(window, *entries_.applications()).bundleId;
}

X11Workspace::Identity X11Workspace::identify(const XWindow& window, const std::vector<InstalledEntry>& entries) {
  AppClues clues = window.pid ? processClues(*window.pid) : AppClues{};
  clues.applicationId = window.applicationId;
  clues.classNames = {window.wmClass, window.wmInstance};
  if (const InstalledEntry* entry = matchingEntry(clues, entries)) {
    return {bundleIdOfEntry(entry->id), entry->entry.name.empty() ? std::nullopt : std::optional(entry->entry.name)};
  }
  if (window.pid) {
    std::lock_guard guard(launched_->lock);
    if (auto found = launched_->applications.find(*window.pid); found != launched_->applications.end()) {
      return {found->second.bundleId, found->second.displayName};
    }
  }
  return {quorl::bundleIdOf(clues, entries), std::nullopt};
}

std::vector<XWindow> X11Workspace::windows() {
  if (!connection_) return {};
  return listWindows(*connection_);
}

RunningApp X11Workspace::windowedApp(int32_t pid, const std::vector<const XWindow*>& owned,
                                     const std::function<std::optional<std::string>()>& accessibleName,
                                     const std::vector<InstalledEntry>& entries) {
  const XWindow& main = *mainWindow(owned);
  Identity identity = identify(main, entries);
  RunningApp app;
  app.pid = pid;
  app.bundleId = std::move(identity.bundleId);
  if (identity.entryName) {
    app.name = std::move(identity.entryName);
  } else if (std::optional<std::string> name = accessibleName(); name && !name->empty()) {
    app.name = std::move(name);
  } else if (!main.wmClass.empty()) {
    app.name = main.wmClass;
  }
  const bool regular = std::ranges::any_of(owned, [](const XWindow* window) { return window->normal; });
  app.policy = regular ? ActivationPolicy::regular : ActivationPolicy::accessory;
  app.hidden = regular && std::ranges::all_of(owned, [](const XWindow* window) {
                 return !window->normal || window->minimized;
               });
  return app;
}

std::vector<RunningApp> X11Workspace::runningApplications() {
  const std::vector<XWindow> all = windows();
  const auto entries = entries_.applications();
  std::map<int32_t, std::vector<const XWindow*>> byProcess;
  for (const XWindow& window : all) {
    if (window.pid) byProcess[*window.pid].push_back(&window);
  }
  const std::vector<std::pair<int32_t, std::string>> accessible =
      accessibleApplications_ ? accessibleApplications_() : std::vector<std::pair<int32_t, std::string>>{};
  std::map<int32_t, RunningApp> apps;
  for (const auto& [pid, owned] : byProcess) {
    const int32_t owner = pid;
    auto accessibleName = [&]() -> std::optional<std::string> {
      auto found = std::ranges::find_if(accessible, [&](const auto& app) { return app.first == owner; });
      if (found == accessible.end()) return std::nullopt;
      return found->second;
    };
    apps.emplace(pid, windowedApp(pid, owned, accessibleName, *entries));
  }
  for (const auto& [pid, name] : accessible) {
    if (pid > 0 && !apps.contains(pid)) apps.emplace(pid, accessoryApp(pid, name, *entries));
  }
  std::vector<RunningApp> list;
  for (auto& [pid, app] : apps) list.push_back(std::move(app));
  return list;
}

std::optional<RunningApp> X11Workspace::frontApplication() {
  if (!connection_) return std::nullopt;
  const std::optional<uint32_t> active = activeWindow(*connection_);
  if (!active) return std::nullopt;
  const std::vector<XWindow> all = windows();
  auto window = std::ranges::find_if(all, [&](const XWindow& each) { return each.id == *active; });
  if (window == all.end() || !window->pid) return std::nullopt;
  const int32_t pid = *window->pid;
  return windowedApp(pid, windowsOf(all, pid), [&] { return accessibleNameOf(pid); }, *entries_.applications());
}

std::optional<RunningApp> X11Workspace::runningApplication(int32_t pid) {
  const std::vector<XWindow> all = windows();
  const std::vector<const XWindow*> owned = windowsOf(all, pid);
  if (!owned.empty()) {
    return windowedApp(pid, owned, [&] { return accessibleNameOf(pid); }, *entries_.applications());
  }
  if (pid <= 0) return std::nullopt;
  const std::optional<std::string> name = accessibleNameOf(pid);
  if (!name) return std::nullopt;
  return accessoryApp(pid, *name, *entries_.applications());
}

std::optional<std::string> X11Workspace::accessibleNameOf(int32_t pid) {
  if (!accessibleApplications_) return std::nullopt;
  for (auto& [owner, name] : accessibleApplications_()) {
    if (owner == pid) return std::move(name);
  }
  return std::nullopt;
}

std::optional<InstalledEntry> X11Workspace::entryOfProcess(int32_t pid) {
  const auto entries = entries_.applications();
  const std::vector<XWindow> all = windows();
  const std::vector<const XWindow*> owned = windowsOf(all, pid);
  if (!owned.empty()) {
    // The entry its bundle id names, which also covers the processes we launched.
    const std::optional<std::string> bundleId = identify(*mainWindow(owned), *entries).bundleId;
    if (!bundleId) return std::nullopt;
    return entries_.find(*bundleId + std::string(desktopSuffix));
  }
  const std::optional<std::string> name = accessibleNameOf(pid);
  const InstalledEntry* entry = name ? matchingEntry(accessoryClues(pid, *name), *entries) : nullptr;
  if (!entry) return std::nullopt;
  return *entry;
}

std::optional<Image> X11Workspace::drawIcon(const std::string& icon, int64_t side) {
  // GTK on X11 takes its icon theme from the settings manager when one runs.
  std::optional<std::string> theme;
  if (connection_) theme = xsettingString(*connection_, "Net/IconThemeName");
  const std::optional<std::string> file = findIconFile(icon, side, theme ? *theme : settingsIconTheme());
  if (!file) return std::nullopt;
  return drawIconFile(*file, side);
}

std::optional<Image> X11Workspace::applicationIcon(int32_t pid, int64_t side) {
  const std::optional<InstalledEntry> entry = entryOfProcess(pid);
  if (!entry || !entry->entry.icon) return std::nullopt;
  return drawIcon(*entry->entry.icon, side);
}

std::optional<Image> X11Workspace::fileIcon(const std::string& path, int64_t side) {
  const std::optional<std::string> text = readTextFile(path);
  const std::optional<DesktopEntry> entry = text ? parseDesktopEntry(*text) : std::nullopt;
  if (!entry || !entry->icon) return std::nullopt;
  return drawIcon(*entry->icon, side);
}

std::optional<std::string> X11Workspace::applicationPath(const std::string& bundleId) {
  const std::optional<InstalledEntry> entry = entries_.find(bundleId + std::string(desktopSuffix));
  if (!entry) return std::nullopt;
  return entry->path;
}

std::optional<std::vector<std::string>> X11Workspace::listFolder(const std::string& path) {
  std::error_code error;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  if (error) return std::nullopt;
  std::ranges::sort(names);
  // In an application folder, an entry file is listed only when it is the one its id names and it
  // shows in listings: hidden, deleted, shadowed and non-application files are not installed
  // applications.
  const std::vector<std::string> folders = applicationFolders();
  const auto folder = std::ranges::find_if(folders, [&](const std::string& each) {
    std::error_code same;
    return std::filesystem::equivalent(each, path, same);
  });
  if (folder == folders.end()) return names;
  const auto entries = entries_.applications();
  std::erase_if(names, [&](const std::string& name) {
    if (!name.ends_with(desktopSuffix)) return false;
    auto entry = std::ranges::find_if(*entries, [&](const InstalledEntry& each) { return each.id == name; });
    return entry == entries->end() || entry->path != *folder + "/" + name || !isListed(entry->entry);
  });
  return names;
}

std::optional<BundleInfo> X11Workspace::bundle(const std::string& path) {
  const std::optional<std::string> text = readTextFile(path);
  const std::optional<DesktopEntry> entry = text ? parseDesktopEntry(*text) : std::nullopt;
  if (!entry || !isApplication(*entry)) return std::nullopt;
  std::optional<std::string> id;
  for (const std::string& folder : applicationFolders()) {
    if ((id = desktopFileId(folder, path))) break;
  }
  const std::string bundleId = bundleIdOfEntry(id ? *id : fileName(path));
  return BundleInfo{bundleId, entry->name.empty() ? bundleId : entry->name};
}

std::vector<std::string> X11Workspace::applicationFolders() { return quorl::applicationFolders(); }

std::string X11Workspace::bundleSuffix() { return std::string(desktopSuffix); }

void X11Workspace::launch(const std::string& path, std::function<void(Outcome<int32_t>)> done) {
  auto fail = [&](const std::string& problem) {
    done(PlatformError{"The desktop entry " + path + " can't be started: " + problem + "."});
  };
  const std::optional<std::string> text = readTextFile(path);
  if (!text) {
    done(PlatformError{"The desktop entry " + path + " can't be read."});
    return;
  }
  const std::optional<DesktopEntry> entry = parseDesktopEntry(*text);
  if (std::optional<std::string> problem = launchProblem(entry)) return fail(*problem);
  std::vector<std::string> arguments;
  try {
    arguments = execArguments(*entry->exec);
  } catch (const DesktopEntryError& error) {
    return fail(error.what());
  }
  if (!connection_) return fail("there is no X display to show it on");
  const std::optional<BundleInfo> application = bundle(path);
  if (!application) return fail("it is not an application entry");
  Outcome<int32_t> started = spawnDetached(arguments, entry->path);
  if (auto* error = std::get_if<PlatformError>(&started)) return fail(error->message);
  const int32_t pid = std::get<int32_t>(started);
  {
    std::lock_guard guard(launched_->lock);
    launched_->applications.insert_or_assign(pid, *application);
  }
  Outcome<int32_t> shown = awaitWindow(pid, application->bundleId, arguments.front());
  if (auto* error = std::get_if<PlatformError>(&shown)) return fail(error->message);
  done(std::move(shown));
}

Outcome<int32_t> X11Workspace::awaitWindow(int32_t pid, const std::string& bundleId, const std::string& program) {
  const auto deadline = std::chrono::steady_clock::now() + windowWait;
  bool ended = false;
  auto forget = [launched = launched_, pid] {
    std::lock_guard guard(launched->lock);
    launched->applications.erase(pid);
  };
  // Reaps the application when it ends, so that it does not stay behind as a zombie of ours.
  auto reapLater = [&] {
    if (ended) return;
    std::thread([pid, forget] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      forget();
    }).detach();
  };
  for (;;) {
    int status = 0;
    if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      forget();
      if (std::optional<std::string> problem = exitProblem(program, status)) return PlatformError{*problem};
    }
    // The window may come from the process itself or from the one it handed over to.
    const std::vector<XWindow> all = windows();
    const auto entries = entries_.applications();
    auto shown = std::ranges::find_if(all, [&](const XWindow& window) {
      return window.normal && window.pid && (*window.pid == pid || identify(window, *entries).bundleId == bundleId);
    });
    if (shown != all.end()) {
      reapLater();
      return *shown->pid;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      reapLater();
      return PlatformError{program + " showed no window within " + std::to_string(windowWait.count()) + " seconds"};
    }
    std::this_thread::sleep_for(windowPollInterval);
  }
}

bool X11Workspace::activate(int32_t pid) {
  const std::vector<XWindow> all = windows();
  const std::vector<const XWindow*> owned = windowsOf(all, pid);
  auto top = std::ranges::find_if(owned, [](const XWindow* window) { return window->normal; });
  if (top == owned.end()) return false;
  requestActivation(*connection_, (*top)->id);
  return true;
}

bool X11Workspace::unhide(int32_t pid) {
  const std::vector<XWindow> all = windows();
  const std::vector<const XWindow*> owned = windowsOf(all, pid);
  auto normal = std::ranges::find_if(owned, [](const XWindow* window) { return window->normal; });
  if (normal == owned.end()) return false;
  // Mapping a minimized (iconic) window asks the window manager to show it again.
  xcb_connection_t* xcb = connection_->xcb();
  for (const XWindow* window : owned) {
    if (window->normal && window->minimized) xcb_discard_reply(xcb, xcb_map_window_checked(xcb, window->id).sequence);
  }
  requestActivation(*connection_, (*normal)->id);
  return true;
}

std::optional<std::string> X11Workspace::accessibilitySwitch(int32_t pid) { return accessibilitySwitchOf(pid); }

std::optional<std::string> X11Workspace::hostName() { return linuxHostName(); }

OSVersion X11Workspace::osVersion() { return linuxOSVersion(); }

}  // namespace quorl
