#include "platform/linux/workspace/toolkit_switches.h"

#include <array>
#include <filesystem>

#include "platform/linux/workspace/text_file.h"

namespace quorl {
namespace {

// The file names of the programs of Chromium and Chrome.
constexpr std::array<std::string_view, 4> chromiumPrograms = {"chromium", "chromium-browser", "chrome", "google-chrome"};
constexpr std::array<std::string_view, 2> qtGuiLibraries = {"/libQt5Gui.so", "/libQt6Gui.so"};

// A process's memory map is large for a browser: this is enough to hold its libraries' lines.
constexpr std::size_t maxMapSize = 16 << 20;

}  // namespace

std::optional<std::string> accessibilitySwitchFor(std::string_view executable, std::string_view mappedFiles) {
  for (std::string_view library : qtGuiLibraries) {
    if (mappedFiles.find(library) != std::string_view::npos) {
      return "Qt applications expose it only when started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1";
    }
  }
  const std::string program = std::filesystem::path(executable).filename().string();
  for (std::string_view chromium : chromiumPrograms) {
    if (program == chromium) return "Chromium exposes it only when started with --force-renderer-accessibility";
  }
  return std::nullopt;
}

std::optional<std::string> accessibilitySwitchOf(int32_t pid) {
  if (pid <= 0) return std::nullopt;
  const std::string folder = "/proc/" + std::to_string(pid);
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink(folder + "/exe", error);
  if (error) return std::nullopt;
  const std::optional<std::string> maps = readTextFile(folder + "/maps", maxMapSize);
  return accessibilitySwitchFor(executable.string(), maps ? *maps : std::string());
}

}  // namespace quorl
