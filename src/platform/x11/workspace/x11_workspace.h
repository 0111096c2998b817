#pragma once

// The workspace of a Linux X11 desktop. Running applications are the processes that own top-level
// windows (regular when one of them is a normal window, hidden when all those are minimized),
// plus the applications on the accessibility bus that have no window (accessory), in process id
// order (the order they started in, near enough). Installed applications are the XDG desktop
// entries (application_entries.h): an entry's path plays the role of an application bundle, its
// desktop file id without ".desktop" is the bundle id (app_identity.h says how a window's
// application gets the same id), and the XDG application folders are the application folders.
//
// Without an X server (null connection) there are no windows: nothing runs with a window, nothing
// is in front, nothing can be activated.
//
// A process that `launch` started from an entry belongs to that entry's application while it runs,
// also when its windows match no entry (an Exec line that starts a program of another name).
//
// Threads: any thread (XCB serializes the requests). `launch` answers before it returns: once the
// application shows a window (its own process's or one with the entry's bundle id, for
// single-instance applications that hand over to a running process), or with an error when the
// process fails or shows nothing within 15 seconds.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/workspace/application_entries.h"
#include "platform/platform.h"
#include "platform/x11/base/window_list.h"
#include "platform/x11/base/x_connection.h"

namespace quorl {

class X11Workspace final : public Workspace {
 public:
  // The applications on the accessibility bus as (process id, accessible name) pairs.
  using AccessibleApplications = std::function<std::vector<std::pair<int32_t, std::string>>()>;

  X11Workspace(XConnection* connection, AccessibleApplications accessibleApplications);

  // The bundle id of a window's application, as the running applications carry it.
  std::optional<std::string> bundleIdOf(const XWindow& window);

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

 private:
  // The processes started by `launch` that still run, with the application of their entry. Shared
  // with the threads that reap them.
  struct Launched {
    std::mutex lock;
    std::map<int32_t, BundleInfo> applications;
  };
  struct Identity {
    std::optional<std::string> bundleId;
    // The Name of the desktop entry the application was found by.
    std::optional<std::string> entryName;
  };

  std::vector<XWindow> windows();
  // The application of a window: by the rules of app_identity.h, with the processes we launched
  // taken as their entry's application where no entry matches their windows.
  Identity identify(const XWindow& window, const std::vector<InstalledEntry>& entries);
  // Waits until the launched process (or the one it handed over to) shows a window; answers the
  // pid of the window's owner or why it did not come.
  Outcome<int32_t> awaitWindow(int32_t pid, const std::string& bundleId, const std::string& program);
  // The record of a process from its windows (at least one), naming it from `accessibleName`
  // when no desktop entry matches.
  RunningApp windowedApp(int32_t pid, const std::vector<const XWindow*>& owned,
                         const std::function<std::optional<std::string>()>& accessibleName,
                         const std::vector<InstalledEntry>& entries);
  // The desktop entry of a running application; absent when none matches.
  std::optional<InstalledEntry> entryOfProcess(int32_t pid);
  std::optional<std::string> accessibleNameOf(int32_t pid);
  // A desktop entry's Icon drawn at side × side, from the icon theme the desktop uses.
  std::optional<Image> drawIcon(const std::string& icon, int64_t side);

  XConnection* connection_;
  AccessibleApplications accessibleApplications_;
  ApplicationEntries entries_;
  std::shared_ptr<Launched> launched_ = std::make_shared<Launched>();
};

}  // namespace quorl
