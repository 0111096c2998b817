#pragma once

// Toolkits that build no accessibility tree unless told to: an application of theirs that shows
// windows but no tree is readable once started with their switch. Qt 5 and 6 build theirs only
// when a screen reader is running at their start or QT_LINUX_ACCESSIBILITY_ALWAYS_ON is set;
// Chromium exposes its window without the page unless started with --force-renderer-accessibility
// (both seen on Debian 12, Qt 5.15 and Chromium 120+).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorl {

// What an application with these traits must be started with to expose its tree, as a sentence
// ("Qt applications expose it only when started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"); absent
// when its toolkit needs nothing known. `executable` is the path of its program, `mappedFiles` the
// text of its memory map (/proc/PID/maps), which names the libraries it loaded.
std::optional<std::string> accessibilitySwitchFor(std::string_view executable, std::string_view mappedFiles);

// The same for a running process; absent also when the process cannot be looked at.
std::optional<std::string> accessibilitySwitchOf(int32_t pid);

}  // namespace quorl
