#include "apps/sys.h"

#include <map>
#include <string>

namespace quorl::Sys {

std::vector<WindowInfo> windows(WindowServer& server, RunningApplications& applications) {
  // A process with many windows is looked up once; a miss is remembered too.
  std::map<int32_t, std::optional<std::string>> bundleIds;
  std::vector<WindowInfo> list;
  for (const RawWindow& raw : server.windows()) {
    if (!raw.pid || !raw.bounds) continue;
    auto [entry, isNew] = bundleIds.try_emplace(*raw.pid);
    if (isNew) {
      if (std::optional<RunningApp> app = applications.runningApplication(*raw.pid)) {
        entry->second = app->bundleId;
      }
    }
    list.push_back({
        .pid = *raw.pid,
        .bundleId = entry->second,
        .ownerName = raw.ownerName.value_or(""),
        .bounds = *raw.bounds,
        .layer = raw.layer.value_or(0),
        .alpha = raw.alpha.value_or(1),
        .title = raw.title,
    });
  }
  return list;
}

std::optional<AppRef> appRef(RunningApplications& applications, int32_t pid) {
  std::optional<RunningApp> app = applications.runningApplication(pid);
  if (!app || !app->bundleId) return std::nullopt;
  return AppRef{*app->bundleId, app->name.value_or(*app->bundleId)};
}

std::optional<RunningApp> frontApp(RunningApplications& applications, MainThread& mainThread) {
  std::optional<RunningApp> front;
  mainThread.runSync([&] { front = applications.frontApplication(); });
  return front;
}

Receivers receivers(const AllowedSet& allowed, RunningApplications& applications, MainThread& mainThread) {
  std::vector<RunningApp> running;
  mainThread.runSync([&] { running = applications.runningApplications(); });
  Receivers pids;
  for (const RunningApp& app : running) {
    if (!app.terminated && app.bundleId && allowed.contains(*app.bundleId)) pids.push_back(app.pid);
  }
  return pids;
}

bool screenLocked(WindowServer& server) { return server.sessionLocked() == true || server.mainDisplayAsleep(); }

std::vector<DisplayInfo> displays(WindowServer& server) {
  std::vector<DisplayInfo> list;
  for (const RawDisplay& raw : server.displays()) {
    double scale = 1;
    if (raw.mode && raw.mode->width > 0) {
      scale = static_cast<double>(raw.mode->pixelWidth) / static_cast<double>(raw.mode->width);
    }
    list.push_back({raw.id, raw.bounds, scale});
  }
  return list;
}

JSON osVersion(Host& host) {
  OSVersion version = host.osVersion();
  return JSON::object({{"major", version.major}, {"minor", version.minor}, {"patch", version.patch}});
}

}  // namespace quorl::Sys
