#pragma once

// The installed applications of a Linux desktop: the desktop entry files in the XDG application
// folders (desktop_entries.h), the first file of each desktop file id winning. Read once and read
// again when a folder's contents change (a folder's modification time moves when a file is added,
// removed or replaced), so that looking an application up costs a few stat calls.
//
// Threads: any thread; the index is shared under a lock and handed out as an immutable snapshot.

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/workspace/desktop_entries.h"

namespace quorl {

// One desktop entry file found in the application folders.
struct InstalledEntry {
  // The desktop file id ("gtk3-widget-factory.desktop").
  std::string id;
  std::string path;
  DesktopEntry entry;
  friend bool operator==(const InstalledEntry&, const InstalledEntry&) = default;
};

// Whether an entry names an application that can be started: Type=Application and not Hidden.
bool isApplication(const DesktopEntry& entry);
// Whether an application entry shows in folder listings: also not NoDisplay, and its TryExec
// program (when it names one) is there.
bool isListed(const DesktopEntry& entry);
// The executable file a program name or path names, as the search of $PATH would find it; absent
// when there is none.
std::optional<std::string> programPath(const std::string& program);

class ApplicationEntries {
 public:
  // The application entries of the folders in `applicationFolders()` order: per desktop file id
  // the first file that has a [Desktop Entry] group, kept only when that file is an application
  // (a Hidden or non-application file deletes its id).
  std::shared_ptr<const std::vector<InstalledEntry>> applications();
  // The application entry with this desktop file id; absent when there is none.
  std::optional<InstalledEntry> find(std::string_view id);

 private:
  struct Stamp {
    std::string folder;
    bool exists = false;
    timespec modified{};
  };
  struct Index {
    std::vector<std::string> folders;
    std::vector<Stamp> stamps;
    std::shared_ptr<const std::vector<InstalledEntry>> applications;
  };

  static Index read(std::vector<std::string> folders);
  static bool current(const Index& index, const std::vector<std::string>& folders);

  std::mutex lock_;
  std::optional<Index> index_;
};

}  // namespace quorl
