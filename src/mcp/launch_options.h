#pragma once

// The arguments of `quorl-computer mcp`. The allow-list lives here and only here: the model's
// tool arguments can choose among these applications but never add one.

#include <optional>
#include <string>
#include <vector>

namespace quorl {

struct McpOptions {
  // Bundle ids the tools may touch: every --allow, and every --full-control.
  std::vector<std::string> allowed;
  // Bundle ids exempt from --safe-only.
  std::vector<std::string> fullControl;
  bool safeOnly = false;
  std::optional<std::string> scenePath;

  friend bool operator==(const McpOptions&, const McpOptions&) = default;
};

inline constexpr const char* mcpUsage =
    "usage: quorl-computer mcp [--allow BUNDLE_ID]... [--full-control BUNDLE_ID]... [--safe-only]\n"
    "                          [--simulate SCENE.json]\n"
    "  Serves the Model Context Protocol on standard input and output.\n"
    "  --allow BUNDLE_ID         an application the tools may read, capture and control\n"
    "  --full-control BUNDLE_ID  allowed, and exempt from --safe-only\n"
    "  --safe-only               only harmless input; the rest is refused as needing approval\n"
    "  --simulate SCENE.json     serve the simulated desktop the scene file describes\n";

// The options after the word "mcp"; absent when they do not parse (an unknown flag, a flag
// without its value, an empty bundle id, a second --simulate).
std::optional<McpOptions> parseMcpOptions(const std::vector<std::string>& arguments);

}  // namespace quorl
