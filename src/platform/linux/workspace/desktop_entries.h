#pragma once

// XDG desktop entries: the files that stand for installed applications on a Linux desktop. Pure
// rules only — parsing one file, splitting its Exec line, the folders and ids of the XDG base
// directories; reading the folders is application_entries.h's job.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

// The keys of a file's [Desktop Entry] group that the workspace uses, with the string escapes
// (\s \n \t \r \\) undone. Localized variants (Name[de]) are not read.
struct DesktopEntry {
  std::string type;
  std::string name;
  std::optional<std::string> exec;
  std::optional<std::string> tryExec;
  // The working directory to start the program in.
  std::optional<std::string> path;
  std::optional<std::string> icon;
  std::optional<std::string> startupWMClass;
  bool terminal = false;
  bool noDisplay = false;
  // The entry was deleted: its id names no application, also in folders searched later.
  bool hidden = false;
  friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

// A desktop entry file that cannot be used, with a message that says why.
class DesktopEntryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The [Desktop Entry] group of a file's text; absent when the text has none.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text);

// An Exec value (escapes already undone) as the argument vector to start, quoting undone and the
// field codes removed (no files or URLs are passed; "%%" is a literal "%"). Throws
// DesktopEntryError for an empty command line, an unterminated quote or an unknown field code.
std::vector<std::string> execArguments(std::string_view exec);

// The XDG data folders, in search order: $XDG_DATA_HOME, then each of $XDG_DATA_DIRS, with the
// base directory defaults ($HOME/.local/share; /usr/local/share:/usr/share) for unset or empty
// variables; relative paths are ignored, repeated ones kept once. Null stands for an unset
// variable.
std::vector<std::string> dataFolders(const char* dataHome, const char* dataDirs, const char* home);
// The same, from this process's environment.
std::vector<std::string> dataFolders();
// The folders that hold desktop entries, in search order: applications/ in each data folder.
std::vector<std::string> applicationFolders();

// The desktop file id of the file at `path` below `folder` ("kde/org.kde.Foo.desktop" →
// "kde-org.kde.Foo.desktop"); absent when the path is not below the folder.
std::optional<std::string> desktopFileId(std::string_view folder, std::string_view path);

// The bundle id that stands for a desktop file id: the id without ".desktop".
std::string bundleIdOfEntry(std::string_view desktopFileId);

inline constexpr std::string_view desktopSuffix = ".desktop";

}  // namespace quorl
