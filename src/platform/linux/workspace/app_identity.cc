#include "platform/linux/workspace/app_identity.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/linux/workspace/text_file.h"
#include "text/unicode_text.h"

namespace quorl {
namespace {

// The variables a launcher sets to the desktop entry file it started a program from: GIO's
// (GLib's own launcher and every desktop built on it), then the one Unity's and Plank's set.
constexpr std::string_view launchedFileVariables[] = {"GIO_LAUNCHED_DESKTOP_FILE=", "BAMF_DESKTOP_FILE_HINT="};

std::string entryName(const InstalledEntry& entry) { return bundleIdOfEntry(entry.id); }

std::string lastPart(const std::string& id) {
  const size_t dot = id.rfind('.');
  return dot == std::string::npos ? id : id.substr(dot + 1);
}

const InstalledEntry* findEntry(const std::vector<InstalledEntry>& entries,
                                const std::function<bool(const InstalledEntry&)>& matches) {
  auto found = std::ranges::find_if(entries, matches);
  return found == entries.end() ? nullptr : &*found;
}

const InstalledEntry* entryLaunchedFrom(const std::string& file, const std::vector<InstalledEntry>& entries) {
  if (const InstalledEntry* entry = findEntry(entries, [&](const InstalledEntry& each) { return each.path == file; })) {
    return entry;
  }
  const std::string id = std::filesystem::path(file).filename().string();
  return findEntry(entries, [&](const InstalledEntry& each) { return each.id == id; });
}

// The entry that matches one of the class names, tried in order for each of the three ways.
const InstalledEntry* entryOfClassNames(const std::vector<std::string>& names,
                                        const std::vector<InstalledEntry>& entries) {
  std::vector<std::string> lowered;
  for (const std::string& name : names) {
    if (!name.empty()) lowered.push_back(lowerCased(name));
  }
  const std::function<bool(const InstalledEntry&, const std::string&)> ways[] = {
      [](const InstalledEntry& entry, const std::string& name) {
        return entry.entry.startupWMClass && lowerCased(*entry.entry.startupWMClass) == name;
      },
      [](const InstalledEntry& entry, const std::string& name) { return lowerCased(entryName(entry)) == name; },
      [](const InstalledEntry& entry, const std::string& name) {
        return lowerCased(lastPart(entryName(entry))) == name;
      },
  };
  for (const auto& way : ways) {
    for (const std::string& name : lowered) {
      if (const InstalledEntry* entry =
              findEntry(entries, [&](const InstalledEntry& each) { return way(each, name); })) {
        return entry;
      }
    }
  }
  return nullptr;
}

std::optional<std::string> resolvedPath(const std::string& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return resolved.string();
}

// Whether the entry's Exec line starts this executable with these arguments.
bool startsProcess(const InstalledEntry& entry, const std::string& executable,
                   const std::vector<std::string>& commandLine) {
  if (!entry.entry.exec || entry.entry.terminal) return false;
  std::vector<std::string> arguments;
  try {
    arguments = execArguments(*entry.entry.exec);
  } catch (const DesktopEntryError&) {
    return false;
  }
  if (arguments.size() > commandLine.size()) return false;
  // A quick look before the file system is asked: the program's file name is the one it was
  // started as ("python3") or the executable's.
  const std::string programName = std::filesystem::path(arguments.front()).filename().string();
  if (programName != std::filesystem::path(commandLine.front()).filename().string() &&
      programName != std::filesystem::path(executable).filename().string()) {
    return false;
  }
  const std::optional<std::string> program = programPath(arguments.front());
  if (!program || resolvedPath(*program) != executable) return false;
  return std::equal(arguments.begin() + 1, arguments.end(), commandLine.begin() + 1);
}

// The process's environment entries that record the entry it was launched from.
std::optional<std::string> launchedFrom(const std::string& environment) {
  for (std::string_view variable : launchedFileVariables) {
    for (size_t start = 0; start < environment.size();) {
      size_t end = environment.find('\0', start);
      if (end == std::string::npos) end = environment.size();
      const std::string_view entry(environment.data() + start, end - start);
      if (entry.starts_with(variable) && entry.size() > variable.size()) {
        return std::string(entry.substr(variable.size()));
      }
      start = end + 1;
    }
  }
  return std::nullopt;
}

std::vector<std::string> nulSeparated(const std::string& text) {
  std::vector<std::string> parts;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    parts.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return parts;
}

}  // namespace

AppClues processClues(int32_t pid) {
  AppClues clues;
  if (pid <= 0) return clues;
  const std::string folder = "/proc/" + std::to_string(pid);
  if (std::optional<std::string> environment = readTextFile(folder + "/environ")) {
    clues.launchedFrom = launchedFrom(*environment);
  }
  if (std::optional<std::string> commandLine = readTextFile(folder + "/cmdline")) {
    clues.commandLine = nulSeparated(*commandLine);
  }
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink(folder + "/exe", error);
  if (!error) clues.executable = executable.string();
  return clues;
}

const InstalledEntry* matchingEntry(const AppClues& clues, const std::vector<InstalledEntry>& entries) {
  if (clues.applicationId) {
    const std::string id = *clues.applicationId + std::string(desktopSuffix);
    if (const InstalledEntry* entry = findEntry(entries, [&](const InstalledEntry& each) { return each.id == id; })) {
      return entry;
    }
  }
  if (clues.launchedFrom) {
    if (const InstalledEntry* entry = entryLaunchedFrom(*clues.launchedFrom, entries)) return entry;
  }
  if (const InstalledEntry* entry = entryOfClassNames(clues.classNames, entries)) return entry;
  if (clues.executable && !clues.commandLine.empty()) {
    return findEntry(entries, [&](const InstalledEntry& each) {
      return startsProcess(each, *clues.executable, clues.commandLine);
    });
  }
  return nullptr;
}

std::optional<std::string> bundleIdOf(const AppClues& clues, const std::vector<InstalledEntry>& entries) {
  if (const InstalledEntry* entry = matchingEntry(clues, entries)) return bundleIdOfEntry(entry->id);
  if (clues.applicationId && !clues.applicationId->empty()) return clues.applicationId;
  if (!clues.classNames.empty() && !clues.classNames.front().empty()) return clues.classNames.front();
  return std::nullopt;
}

}  // namespace quorl
