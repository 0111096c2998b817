#include "platform/linux/workspace/host_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <limits>

#include "platform/linux/workspace/text_file.h"
#include "text/unicode_text.h"

namespace quorl {
namespace {

std::optional<std::string> unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    return std::string(value.substr(1, value.size() - 2));
  }
  if (!value.starts_with('"')) return std::string(value);
  if (value.size() < 2 || !value.ends_with('"')) return std::nullopt;
  std::string text;
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == '\\' && i + 2 < value.size() && std::string_view("\"\\$`").find(value[i + 1]) != std::string_view::npos) {
      ++i;
    }
    text += value[i];
  }
  return text;
}

std::optional<std::string> variable(const std::string& text, std::string_view name) {
  const auto variables = parseAssignments(text);
  auto found = variables.find(name);
  if (found == variables.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

}  // namespace

std::map<std::string, std::string, std::less<>> parseAssignments(std::string_view text) {
  std::map<std::string, std::string, std::less<>> variables;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = trimWhiteSpace(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t equals = line.find('=');
    if (line.starts_with('#') || equals == std::string_view::npos || equals == 0) continue;
    if (std::optional<std::string> value = unquoted(line.substr(equals + 1))) {
      variables.insert_or_assign(std::string(line.substr(0, equals)), std::move(*value));
    }
  }
  return variables;
}

std::optional<OSVersion> versionNumbers(std::string_view text) {
  std::array<int64_t, 3> parts{};
  size_t count = 0;
  size_t at = 0;
  while (count < parts.size() && at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    int64_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
      if (value > (std::numeric_limits<int64_t>::max() - 9) / 10) return std::nullopt;
      value = value * 10 + (text[at] - '0');
    }
    parts[count++] = value;
    if (at + 1 < text.size() && text[at] == '.' && std::isdigit(static_cast<unsigned char>(text[at + 1]))) {
      ++at;
    } else {
      break;
    }
  }
  if (count == 0) return std::nullopt;
  return OSVersion{parts[0], parts[1], parts[2]};
}

std::optional<std::string> linuxHostName() {
  if (std::optional<std::string> info = readTextFile("/etc/machine-info")) {
    if (std::optional<std::string> pretty = variable(*info, "PRETTY_HOSTNAME")) return pretty;
  }
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') return std::nullopt;
  return std::string(name.data());
}

OSVersion linuxOSVersion() {
  // The first of the two files that exists is the one that counts.
  std::optional<std::string> release = readTextFile("/etc/os-release");
  if (!release) release = readTextFile("/usr/lib/os-release");
  if (release) {
    if (std::optional<std::string> id = variable(*release, "VERSION_ID")) {
      if (std::optional<OSVersion> version = versionNumbers(*id)) return *version;
    }
  }
  struct utsname system {};
  if (::uname(&system) == 0) {
    if (std::optional<OSVersion> version = versionNumbers(system.release)) return *version;
  }
  return {};
}

}  // namespace quorl
