#pragma once

// The key file format of the desktop: "[Group]" headers, "Key=Value" lines and "#" comments, as
// desktop entries, icon theme indexes and GTK's settings.ini use it.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quorl {

using KeyFileGroup = std::map<std::string, std::string, std::less<>>;
using KeyFile = std::map<std::string, KeyFileGroup, std::less<>>;

// The groups of a key file's text with their keys and values as written, blanks around them
// trimmed. A repeated group or key keeps its first occurrence; localized keys ("Name[de]") and
// lines outside a group are left out.
KeyFile parseKeyFile(std::string_view text);

// A group's value of a key; null when there is none.
const std::string* keyValue(const KeyFile& file, std::string_view group, std::string_view key);

}  // namespace quorl
