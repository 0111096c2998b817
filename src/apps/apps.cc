#include "apps/apps.h"

#include <algorithm>
#include <array>
#include <utility>

#include "apps/blocking.h"
#include "apps/sys.h"
#include "platform/ax_names.h"
#include "protocol/helper_error.h"
#include "screen/base64.h"
#include "screen/png.h"
#include "text/clean_line.h"
#include "text/unicode_text.h"

namespace quorl {
namespace {

constexpr size_t maxListed = 200;
constexpr int64_t maxNameLength = 200;
constexpr std::array<int64_t, 3> iconSides = {32, 24, 16};
constexpr std::string_view iconPrefix = "data:image/png;base64,";
constexpr size_t maxIconLength = 24000;
constexpr double frontWaitRunning = 2;
constexpr double frontWaitLaunched = 5;
constexpr double frontPollInterval = 0.05;
constexpr double launchTimeout = 20;

std::string_view trimSpacesAndTabs(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string withoutEvery(std::string text, std::string_view part) {
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
  return text;
}

std::string joinPath(const std::string& folder, const std::string& entry) {
  return folder.ends_with('/') ? folder + entry : folder + "/" + entry;
}

JSON frontAnswer(bool running, bool front) { return JSON::object({{"running", running}, {"front", front}}); }

}  // namespace

Apps::Apps(Platform platform) : platform_(platform) {}

JSON Apps::list() {
  JSON answer;
  platform_.mainThread.runSync([&] { answer = listNow(); });
  return answer;
}

JSON Apps::listNow() {
  Workspace& workspace = platform_.workspace;
  const std::optional<RunningApp> front = Sys::frontApp(workspace, platform_.mainThread);
  JSON::Array entries;
  // Several processes of one application (a browser's, a second window started as its own
  // process) are one entry: active when any of them is in front, hidden when all are.
  std::map<std::string, size_t, std::less<>> listed;
  for (const RunningApp& app : workspace.runningApplications()) {
    if (app.policy != ActivationPolicy::regular || !app.bundleId || app.terminated) continue;
    const bool active = front && front->pid == app.pid;
    if (auto earlier = listed.find(*app.bundleId); earlier != listed.end()) {
      JSON& entry = entries[earlier->second];
      if (active) entry.set("active", true);
      if (!app.hidden) entry.set("hidden", false);
      continue;
    }
    if (entries.size() == maxListed) break;
    JSON entry = JSON::object({
        {"bundleId", *app.bundleId},
        {"name", cleanLine(app.name ? app.name : app.bundleId, maxNameLength)},
        {"active", active},
        {"hidden", app.hidden},
    });
    const int32_t pid = app.pid;
    if (std::optional<std::string> url =
            icon(*app.bundleId, [&](int64_t side) { return workspace.applicationIcon(pid, side); })) {
      entry.set("icon", std::move(*url));
    }
    listed.emplace(*app.bundleId, entries.size());
    entries.push_back(std::move(entry));
  }
  return JSON::object({{"apps", std::move(entries)}});
}

std::optional<JSON> Apps::info(std::string_view query) {
  Workspace& workspace = platform_.workspace;
  const std::string q(trimSpacesAndTabs(query));

  std::vector<RunningApp> apps = runningApplications();
  std::erase_if(apps, [](const RunningApp& app) { return !app.bundleId; });
  auto found = std::ranges::find_if(apps, [&](const RunningApp& app) { return *app.bundleId == q; });
  if (found == apps.end()) {
    const std::string lowerQuery = lowerCased(q);
    found = std::ranges::find_if(apps, [&](const RunningApp& app) {
      return app.policy == ActivationPolicy::regular && app.name && lowerCased(*app.name) == lowerQuery;
    });
  }
  if (found != apps.end()) {
    const int32_t pid = found->pid;
    return describe(
        *found->bundleId, found->name, [&](int64_t side) { return workspace.applicationIcon(pid, side); }, true);
  }

  std::optional<std::string> path = installedPath(q);
  if (!path) path = installedPathByName(q);
  if (!path) return std::nullopt;
  const std::optional<BundleInfo> bundle = workspace.bundle(*path);
  if (!bundle) return std::nullopt;
  // Found by its file: it may be running all the same.
  const bool isRunning = std::ranges::any_of(apps, [&](const RunningApp& app) { return app.bundleId == bundle->bundleId; });
  return describe(
      bundle->bundleId, withoutEvery(bundle->displayName, workspace.bundleSuffix()),
      [&](int64_t side) { return workspace.fileIcon(*path, side); }, isRunning);
}

JSON Apps::open(const std::string& bundleId) {
  if (running(bundleId)) return activate(bundleId, false);
  Workspace& workspace = platform_.workspace;
  const std::optional<std::string> path = workspace.applicationPath(bundleId);
  if (!path) throw HelperError(HelperError::Code::failed, "no app " + bundleId + " is installed");
  // The new process id is not needed: activation looks the application up again by bundle id.
  blocking<int32_t>(platform_.clock, launchTimeout,
                    [&](std::function<void(Outcome<int32_t>)> done) { workspace.launch(*path, std::move(done)); });
  return activate(bundleId, true);
}

JSON Apps::activate(const std::string& bundleId, bool launched) {
  const std::optional<RunningApp> app = running(bundleId);
  if (!app) return frontAnswer(false, false);
  Workspace& workspace = platform_.workspace;
  Accessibility& accessibility = platform_.accessibility;
  Clock& clock = platform_.clock;

  if (app->hidden) workspace.unhide(app->pid);
  if (!accessibility.setAttribute(accessibility.applicationElement(app->pid), ax_attribute::frontmost, true)) {
    workspace.activate(app->pid);
  }

  const double deadline = clock.now() + (launched ? frontWaitLaunched : frontWaitRunning);
  while (clock.now() < deadline) {
    const std::optional<RunningApp> front = Sys::frontApp(workspace, platform_.mainThread);
    if (front && front->pid == app->pid) return frontAnswer(true, true);
    clock.sleep(frontPollInterval);
  }
  return frontAnswer(true, false);
}

JSON Apps::describe(const std::string& bundleId, const std::optional<std::string>& name, const IconDrawer& draw,
                    bool running) {
  JSON description = JSON::object({
      {"bundleId", bundleId},
      {"name", cleanLine(name ? *name : bundleId, maxNameLength)},
      {"running", running},
  });
  if (std::optional<std::string> url = icon(bundleId, draw)) description.set("icon", std::move(*url));
  return description;
}

std::optional<std::string> Apps::icon(const std::string& bundleId, const IconDrawer& draw) {
  if (auto cached = icons_.find(bundleId); cached != icons_.end()) return cached->second;
  // A large icon can still fit at a smaller size; an icon that cannot be drawn or encoded at all
  // will not do better at the next one.
  for (int64_t side : iconSides) {
    const std::optional<Image> image = draw(side);
    if (!image) return std::nullopt;
    std::vector<uint8_t> png;
    try {
      png = pngData(*image);
    } catch (const HelperError&) {
      return std::nullopt;
    }
    std::string url = std::string(iconPrefix) + base64(png);
    if (url.size() <= maxIconLength) return icons_.emplace(bundleId, std::move(url)).first->second;
  }
  return std::nullopt;
}

std::optional<std::string> Apps::installedPath(std::string_view query) {
  Workspace& workspace = platform_.workspace;
  const std::string bundleSuffix = workspace.bundleSuffix();
  if (query.find('.') != std::string_view::npos && !query.ends_with(bundleSuffix)) {
    if (std::optional<std::string> path = workspace.applicationPath(std::string(query))) return path;
  }
  const std::string_view base =
      query.ends_with(bundleSuffix) ? query.substr(0, query.size() - bundleSuffix.size()) : query;
  const std::string target = lowerCased(base) + bundleSuffix;
  for (const std::string& folder : workspace.applicationFolders()) {
    const std::optional<std::vector<std::string>> entries = workspace.listFolder(folder);
    if (!entries) continue;
    auto match = std::ranges::find_if(*entries, [&](const std::string& entry) { return lowerCased(entry) == target; });
    if (match != entries->end()) return joinPath(folder, *match);
  }
  return std::nullopt;
}

std::optional<std::string> Apps::installedPathByName(std::string_view name) {
  Workspace& workspace = platform_.workspace;
  const std::string bundleSuffix = workspace.bundleSuffix();
  const std::string wanted = lowerCased(name);
  for (const std::string& folder : workspace.applicationFolders()) {
    const std::optional<std::vector<std::string>> entries = workspace.listFolder(folder);
    if (!entries) continue;
    for (const std::string& entry : *entries) {
      if (!entry.ends_with(bundleSuffix)) continue;
      const std::string path = joinPath(folder, entry);
      const std::optional<BundleInfo> bundle = workspace.bundle(path);
      if (bundle && lowerCased(withoutEvery(bundle->displayName, bundleSuffix)) == wanted) return path;
    }
  }
  return std::nullopt;
}

std::optional<RunningApp> Apps::running(const std::string& bundleId) {
  std::vector<RunningApp> apps = runningApplications();
  auto found = std::ranges::find_if(apps, [&](const RunningApp& app) { return app.bundleId == bundleId; });
  if (found == apps.end()) return std::nullopt;
  return std::move(*found);
}

std::vector<RunningApp> Apps::runningApplications() {
  std::vector<RunningApp> apps;
  platform_.mainThread.runSync([&] { apps = platform_.workspace.runningApplications(); });
  return apps;
}

}  // namespace quorl
