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
// Threads: any thread, one call at a time per X request stream (XCB serializes the requests);
// `launch` answers before it returns.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/application_entries.h"
#include "platform/x11/window_list.h"
#include "platform/x11/x_connection.h"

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
  std::optional<std::string> hostName() override;
  OSVersion osVersion() override;

 private:
  std::vector<XWindow> windows();
  // The record of a process from its windows (at least one), naming it from `accessibleName`
  // when no desktop entry matches.
  RunningApp windowedApp(int32_t pid, const std::vector<const XWindow*>& windows,
                         const std::function<std::optional<std::string>()>& accessibleName,
                         const std::vector<InstalledEntry>& entries);
  // The desktop entry of a running application; absent when none matches.
  std::optional<InstalledEntry> entryOfProcess(int32_t pid);
  std::optional<std::string> accessibleNameOf(int32_t pid);
  // Asks the window manager to make the window active, as a pager would, and raises it.
  void requestActivation(uint32_t window);

  XConnection* connection_;
  AccessibleApplications accessibleApplications_;
  ApplicationEntries entries_;
};

}  // namespace quorl
