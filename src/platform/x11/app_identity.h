#pragma once

// Which application a window belongs to, in the words the rest of the code uses: its bundle id
// and name. The bundle id is the one "open" takes, so that an application started from its
// desktop entry is found running under the same id:
//   1. the id of the desktop entry that matches the window (without ".desktop"): the entry whose
//      id is the window's application id (_GTK_APPLICATION_ID) + ".desktop"; else the entry whose
//      StartupWMClass is the WM_CLASS class or instance; else the entry whose id is the class or
//      instance + ".desktop" — WM_CLASS compared ignoring case;
//   2. else the application id;
//   3. else the WM_CLASS class (absent when the window has none).
// The name: the entry's Name, else the application's accessible name, else the class.

#include <optional>
#include <string>
#include <vector>

#include "platform/x11/application_entries.h"
#include "platform/x11/window_list.h"

namespace quorl {

// The application entry that matches a window, from `entries`; null when none does.
const InstalledEntry* matchingEntry(const XWindow& window, const std::vector<InstalledEntry>& entries);

// The bundle id of a window's application; absent when the window says nothing about it.
std::optional<std::string> windowBundleId(const XWindow& window, const std::vector<InstalledEntry>& entries);

// The application entry that matches an application on the accessibility bus by its accessible
// name (GTK gives its program name there, which is also its WM_CLASS instance); null when none
// does.
const InstalledEntry* entryOfAccessibleName(const std::string& name, const std::vector<InstalledEntry>& entries);

}  // namespace quorl
