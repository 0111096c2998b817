#include "mcp/launch_options.h"

#include <algorithm>

namespace quorl {

std::optional<McpOptions> parseMcpOptions(const std::vector<std::string>& arguments) {
  McpOptions options;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& flag = arguments[index];
    if (flag == "--safe-only") {
      options.safeOnly = true;
      continue;
    }
    if (index + 1 == arguments.size() || arguments[index + 1].empty()) return std::nullopt;
    const std::string& value = arguments[++index];
    if (flag == "--allow" || flag == "--full-control") {
      if (std::ranges::find(options.allowed, value) == options.allowed.end()) options.allowed.push_back(value);
      if (flag == "--full-control") options.fullControl.push_back(value);
    } else if (flag == "--simulate" && !options.scenePath) {
      options.scenePath = value;
    } else if (flag == "--display" && !options.display) {
      options.display = value;
    } else if (flag == "--xauthority" && !options.xauthority) {
      options.xauthority = value;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace quorl
