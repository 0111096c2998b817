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
  // The X display and its authority file, for supervisors that start the server without them in
  // its environment.
  std::optional<std::string> display;
  std::optional<std::string> xauthority;
  // How the desktop's environment was found at start, one line per variable: not a flag, filled
  // in once the flags have been applied, and told to the model when the display cannot be reached.
  std::vector<std::string> environment;

  friend bool operator==(const McpOptions&, const McpOptions&) = default;
};

inline constexpr const char* mcpUsage =
    "usage: quorl-computer mcp [--allow BUNDLE_ID]... [--full-control BUNDLE_ID]... [--safe-only]\n"
    "                          [--display NAME] [--xauthority FILE] [--simulate SCENE.json]\n"
    "  Serves the Model Context Protocol on standard input and output.\n"
    "  --allow BUNDLE_ID         an application the tools may read, capture and control\n"
    "  --full-control BUNDLE_ID  allowed, and exempt from --safe-only\n"
    "  --safe-only               only harmless input; the rest is refused as needing approval\n"
    "  --display NAME            the X display to serve, such as :0, instead of $DISPLAY\n"
    "  --xauthority FILE         its authority file, instead of $XAUTHORITY\n"
    "  --simulate SCENE.json     serve the simulated desktop the scene file describes\n";

// The options after the word "mcp"; absent when they do not parse (an unknown flag, a flag
// without its value, an empty bundle id, a second --simulate, --display or --xauthority).
std::optional<McpOptions> parseMcpOptions(const std::vector<std::string>& arguments);

}  // namespace quorl
