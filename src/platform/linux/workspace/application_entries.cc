#include "platform/linux/workspace/application_entries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/linux/workspace/text_file.h"

namespace quorl {
namespace {

// Deep enough for the vendor subfolders in use ("applications/kde4/…"), and a stop for
// symbolic-link cycles.
constexpr int maxFolderDepth = 6;

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The desktop entry files below `folder` (sorted by path, so that the winner of an id that two
// files of one folder share does not depend on the file system's order), and a stamp of every
// folder read.
void collect(const std::string& folder, int depth, std::vector<std::string>& files,
             std::vector<std::string>& folders) {
  folders.push_back(folder);
  std::error_code error;
  std::vector<std::string> here;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    here.push_back(it->path().string());
  }
  std::ranges::sort(here);
  for (const std::string& path : here) {
    std::error_code statError;
    const auto status = std::filesystem::status(path, statError);
    if (statError) continue;
    if (std::filesystem::is_directory(status)) {
      if (depth < maxFolderDepth) collect(path, depth + 1, files, folders);
    } else if (std::filesystem::is_regular_file(status) && path.ends_with(desktopSuffix)) {
      files.push_back(path);
    }
  }
}

}  // namespace

bool isApplication(const DesktopEntry& entry) { return entry.type == "Application" && !entry.hidden; }

bool isListed(const DesktopEntry& entry) {
  return isApplication(entry) && !entry.noDisplay && (!entry.tryExec || programPath(*entry.tryExec));
}

std::optional<std::string> programPath(const std::string& program) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string::npos) {
    if (::access(program.c_str(), X_OK) != 0) return std::nullopt;
    return program;
  }
  const char* path = std::getenv("PATH");
  const std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t colon = std::min(dirs.find(':', start), dirs.size());
    const std::string_view dir = dirs.substr(start, colon - start);
    const std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + program;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = colon + 1;
  }
  return std::nullopt;
}

std::shared_ptr<const std::vector<InstalledEntry>> ApplicationEntries::applications() {
  std::vector<std::string> folders = applicationFolders();
  std::lock_guard guard(lock_);
  if (!index_ || !current(*index_, folders)) index_ = read(std::move(folders));
  return index_->applications;
}

std::optional<InstalledEntry> ApplicationEntries::find(std::string_view id) {
  const auto entries = applications();
  auto found = std::ranges::find_if(*entries, [&](const InstalledEntry& entry) { return entry.id == id; });
  if (found == entries->end()) return std::nullopt;
  return *found;
}

ApplicationEntries::Index ApplicationEntries::read(std::vector<std::string> folders) {
  Index index;
  std::set<std::string, std::less<>> seen;
  auto applications = std::make_shared<std::vector<InstalledEntry>>();
  for (const std::string& folder : folders) {
    std::vector<std::string> files;
    std::vector<std::string> read;
    collect(folder, 0, files, read);
    for (const std::string& path : read) {
      struct stat info {};
      const bool exists = ::stat(path.c_str(), &info) == 0;
      index.stamps.push_back({path, exists, exists ? info.st_mtim : timespec{}});
    }
    for (const std::string& path : files) {
      std::optional<std::string> id = desktopFileId(folder, path);
      if (!id || seen.contains(*id)) continue;
      const std::optional<std::string> text = readTextFile(path);
      std::optional<DesktopEntry> entry = text ? parseDesktopEntry(*text) : std::nullopt;
      // A file that cannot be read or has no entry group leaves the id to later folders.
      if (!entry) continue;
      seen.insert(*id);
      if (isApplication(*entry)) applications->push_back({std::move(*id), path, std::move(*entry)});
    }
  }
  index.folders = std::move(folders);
  index.applications = std::move(applications);
  return index;
}

bool ApplicationEntries::current(const Index& index, const std::vector<std::string>& folders) {
  if (index.folders != folders) return false;
  return std::ranges::all_of(index.stamps, [](const Stamp& stamp) {
    struct stat info {};
    const bool exists = ::stat(stamp.folder.c_str(), &info) == 0;
    return exists == stamp.exists && (!exists || sameTime(info.st_mtim, stamp.modified));
  });
}

}  // namespace quorl
