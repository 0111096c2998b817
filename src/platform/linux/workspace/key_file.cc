#include "platform/linux/workspace/key_file.h"

#include "text/unicode_text.h"

namespace quorl {

KeyFile parseKeyFile(std::string_view text) {
  KeyFile file;
  // Null outside a group and inside a repeated one.
  KeyFileGroup* group = nullptr;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = trimWhiteSpace(line);
    if (line.empty() || line.starts_with('#')) continue;
    if (line.starts_with('[')) {
      group = nullptr;
      if (!line.ends_with(']')) continue;
      auto [at, added] = file.try_emplace(std::string(line.substr(1, line.size() - 2)));
      if (added) group = &at->second;
      continue;
    }
    const size_t equals = line.find('=');
    if (!group || equals == std::string_view::npos) continue;
    const std::string_view key = trimWhiteSpace(line.substr(0, equals));
    if (key.empty() || key.find('[') != std::string_view::npos) continue;
    group->try_emplace(std::string(key), trimWhiteSpace(line.substr(equals + 1)));
  }
  return file;
}

const std::string* keyValue(const KeyFile& file, std::string_view group, std::string_view key) {
  auto inGroup = file.find(group);
  if (inGroup == file.end()) return nullptr;
  auto value = inGroup->second.find(key);
  return value == inGroup->second.end() ? nullptr : &value->second;
}

}  // namespace quorl
