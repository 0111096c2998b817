#include "platform/x11/app_identity.h"

#include <algorithm>

#include "text/unicode_text.h"

namespace quorl {
namespace {

const InstalledEntry* entryWithId(const std::vector<InstalledEntry>& entries, const std::string& id) {
  auto found = std::ranges::find_if(entries, [&](const InstalledEntry& entry) { return entry.id == id; });
  return found == entries.end() ? nullptr : &*found;
}

// The entry whose StartupWMClass, else whose id, is one of `names` ignoring case; the names are
// tried in order for each of the two.
const InstalledEntry* entryOfClassNames(const std::vector<std::string>& names,
                                        const std::vector<InstalledEntry>& entries) {
  std::vector<std::string> lowered;
  for (const std::string& name : names) {
    if (!name.empty()) lowered.push_back(lowerCased(name));
  }
  for (const std::string& name : lowered) {
    auto found = std::ranges::find_if(entries, [&](const InstalledEntry& entry) {
      return entry.entry.startupWMClass && lowerCased(*entry.entry.startupWMClass) == name;
    });
    if (found != entries.end()) return &*found;
  }
  for (const std::string& name : lowered) {
    const std::string id = name + std::string(desktopSuffix);
    auto found =
        std::ranges::find_if(entries, [&](const InstalledEntry& entry) { return lowerCased(entry.id) == id; });
    if (found != entries.end()) return &*found;
  }
  return nullptr;
}

}  // namespace

const InstalledEntry* matchingEntry(const XWindow& window, const std::vector<InstalledEntry>& entries) {
  if (window.applicationId) {
    if (const InstalledEntry* entry = entryWithId(entries, *window.applicationId + std::string(desktopSuffix))) {
      return entry;
    }
  }
  return entryOfClassNames({window.wmClass, window.wmInstance}, entries);
}

std::optional<std::string> windowBundleId(const XWindow& window, const std::vector<InstalledEntry>& entries) {
  if (const InstalledEntry* entry = matchingEntry(window, entries)) return bundleIdOfEntry(entry->id);
  if (window.applicationId && !window.applicationId->empty()) return window.applicationId;
  if (!window.wmClass.empty()) return window.wmClass;
  return std::nullopt;
}

const InstalledEntry* entryOfAccessibleName(const std::string& name, const std::vector<InstalledEntry>& entries) {
  return entryOfClassNames({name}, entries);
}

}  // namespace quorl
