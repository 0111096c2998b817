#include "platform/linux/workspace/desktop_entries.h"

#include <algorithm>
#include <cstdlib>

#include "platform/linux/workspace/key_file.h"

namespace quorl {
namespace {

constexpr std::string_view groupName = "Desktop Entry";

// The escapes of the "string" value type.
std::string unescaped(std::string_view value) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's': text += ' '; break;
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case 'r': text += '\r'; break;
      case '\\': text += '\\'; break;
      // Not an escape of the string type (the Exec quoting rules use "\\\"" and the like): kept.
      default: text += '\\'; text += value[i]; break;
    }
  }
  return text;
}

bool isTrue(const std::string& value) { return value == "true" || value == "1"; }

bool isArgumentSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Splits the command line into arguments with the quoting undone. Double quotes follow the desktop
// entry rules (inside them a backslash escapes '"', '`', '$' and '\'); single quotes and a
// backslash outside quotes are read as a shell would, as GLib does, because entries in the wild
// use them although the rules ask for double quotes.
std::vector<std::string> unquotedArguments(std::string_view exec) {
  std::vector<std::string> arguments;
  std::optional<std::string> current;
  size_t i = 0;
  while (i < exec.size()) {
    const char c = exec[i];
    if (isArgumentSeparator(c)) {
      if (current) arguments.push_back(std::move(*current));
      current.reset();
      ++i;
      continue;
    }
    if (!current) current.emplace();
    if (c == '"' || c == '\'') {
      const size_t close = [&] {
        for (size_t at = i + 1; at < exec.size(); ++at) {
          if (exec[at] == c) return at;
          if (c == '"' && exec[at] == '\\' && at + 1 < exec.size() &&
              std::string_view("\"`$\\").find(exec[at + 1]) != std::string_view::npos) {
            ++at;
          }
        }
        return std::string_view::npos;
      }();
      if (close == std::string_view::npos) throw DesktopEntryError("the Exec line has an unterminated quote");
      for (size_t at = i + 1; at < close; ++at) {
        if (c == '"' && exec[at] == '\\' && std::string_view("\"`$\\").find(exec[at + 1]) != std::string_view::npos) {
          ++at;
        }
        *current += exec[at];
      }
      i = close + 1;
    } else if (c == '\\') {
      if (i + 1 == exec.size()) throw DesktopEntryError("the Exec line ends in a lone backslash");
      *current += exec[i + 1];
      i += 2;
    } else {
      *current += c;
      ++i;
    }
  }
  if (current) arguments.push_back(std::move(*current));
  return arguments;
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text) {
  const KeyFile file = parseKeyFile(text);
  if (!file.contains(groupName)) return std::nullopt;
  auto value = [&](std::string_view key) -> std::optional<std::string> {
    const std::string* found = keyValue(file, groupName, key);
    if (!found) return std::nullopt;
    return unescaped(*found);
  };
  DesktopEntry entry;
  entry.type = value("Type").value_or("");
  entry.name = value("Name").value_or("");
  entry.exec = value("Exec");
  entry.tryExec = value("TryExec");
  entry.path = value("Path");
  entry.icon = value("Icon");
  entry.startupWMClass = value("StartupWMClass");
  entry.terminal = isTrue(value("Terminal").value_or(""));
  entry.noDisplay = isTrue(value("NoDisplay").value_or(""));
  entry.hidden = isTrue(value("Hidden").value_or(""));
  return entry;
}

std::vector<std::string> execArguments(std::string_view exec) {
  std::vector<std::string> arguments;
  for (const std::string& raw : unquotedArguments(exec)) {
    std::string argument;
    bool removedCode = false;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '%') {
        argument += raw[i];
        continue;
      }
      if (i + 1 == raw.size()) throw DesktopEntryError("the Exec line ends in a lone %");
      const char code = raw[++i];
      if (code == '%') {
        argument += '%';
      } else if (std::string_view("fFuUickdDnNvm").find(code) != std::string_view::npos) {
        // Files, URLs, the icon, the name and the entry's location: nothing of these is passed.
        removedCode = true;
      } else {
        // Command lines with other field codes must not be run at all.
        throw DesktopEntryError(std::string("the Exec line has an unknown field code %") + code);
      }
    }
    // An argument that was only field codes goes with them.
    if (removedCode && argument.empty()) continue;
    arguments.push_back(std::move(argument));
  }
  if (arguments.empty()) throw DesktopEntryError("the Exec line names no program");
  return arguments;
}

std::vector<std::string> dataFolders(const char* dataHome, const char* dataDirs, const char* home) {
  std::vector<std::string> bases;
  if (dataHome && dataHome[0] == '/') {
    bases.emplace_back(dataHome);
  } else if ((!dataHome || !dataHome[0]) && home && home[0] == '/') {
    bases.push_back(std::string(home) + "/.local/share");
  }
  const std::string_view dirs = dataDirs && dataDirs[0] ? dataDirs : "/usr/local/share/:/usr/share/";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t colon = std::min(dirs.find(':', start), dirs.size());
    const std::string_view dir = dirs.substr(start, colon - start);
    if (dir.starts_with('/')) bases.emplace_back(dir);
    start = colon + 1;
  }
  std::vector<std::string> folders;
  for (std::string base : bases) {
    while (base.size() > 1 && base.ends_with('/')) base.pop_back();
    if (std::ranges::find(folders, base) == folders.end()) folders.push_back(std::move(base));
  }
  return folders;
}

std::vector<std::string> dataFolders() {
  return dataFolders(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"), std::getenv("HOME"));
}

std::vector<std::string> applicationFolders() {
  std::vector<std::string> folders = dataFolders();
  for (std::string& folder : folders) folder += folder == "/" ? "applications" : "/applications";
  return folders;
}

std::optional<std::string> desktopFileId(std::string_view folder, std::string_view path) {
  while (folder.size() > 1 && folder.ends_with('/')) folder.remove_suffix(1);
  if (!path.starts_with(folder) || path.size() <= folder.size() + 1 || path[folder.size()] != '/') {
    return std::nullopt;
  }
  std::string id(path.substr(folder.size() + 1));
  std::ranges::replace(id, '/', '-');
  return id;
}

std::string bundleIdOfEntry(std::string_view desktopFileId) {
  if (desktopFileId.ends_with(desktopSuffix)) desktopFileId.remove_suffix(desktopSuffix.size());
  return std::string(desktopFileId);
}

}  // namespace quorl
