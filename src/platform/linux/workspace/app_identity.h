#pragma once

// Which application a window or process belongs to, in the words the rest of the code uses: its
// bundle id and name. One application has one bundle id however it was started — from its desktop
// entry, from a terminal, by another program — and it is the id "open" takes:
//   1. the id of the desktop entry that matches (without ".desktop"), the first of:
//      a. the entry whose id is the window's application id (_GTK_APPLICATION_ID) + ".desktop";
//      b. the entry the process was started from, as its launcher recorded it in the process's
//         environment (GIO_LAUNCHED_DESKTOP_FILE, else BAMF_DESKTOP_FILE_HINT);
//      c. the entry whose StartupWMClass is the WM_CLASS class or instance; else whose id is the
//         class or instance; else whose id's last dot-separated part is ("org.example.Editor" for
//         the class "Editor") — WM_CLASS compared ignoring case, the class tried first;
//      d. the entry whose Exec line starts the process's executable with the arguments the
//         process was started with (not an entry that runs in a terminal: its program runs in
//         the terminal's window, not its own);
//   2. else the application id;
//   3. else the WM_CLASS class (absent when the window has none).
// The name: the entry's Name, else the application's accessible name, else the class.
// An application without a window is told the same way, by its accessible name in place of
// WM_CLASS (GTK gives its program name there, which is also its WM_CLASS instance).

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/workspace/application_entries.h"

namespace quorl {

// What a window and its process say about their application.
struct AppClues {
  // _GTK_APPLICATION_ID, when the window has one.
  std::optional<std::string> applicationId;
  // The WM_CLASS class, then its instance; for a process without a window, its accessible name.
  std::vector<std::string> classNames;
  // The desktop entry file the process was started from, as its launcher recorded it.
  std::optional<std::string> launchedFrom;
  // The process's executable file (a resolved path) and its command line.
  std::optional<std::string> executable;
  std::vector<std::string> commandLine;
};

// The clues of a process the system tells about: its launcher's record and its command line.
// Absent parts stay empty (a process that ended, or one of another user).
AppClues processClues(int32_t pid);

// The application entry that matches, from `entries`; null when none does.
const InstalledEntry* matchingEntry(const AppClues& clues, const std::vector<InstalledEntry>& entries);

// The bundle id of the application; absent when the clues say nothing about it.
std::optional<std::string> bundleIdOf(const AppClues& clues, const std::vector<InstalledEntry>& entries);

}  // namespace quorl
