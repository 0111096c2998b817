#pragma once

// The argument vector that starts the one-colour window fixture (tests/fixtures/x11/color_window.py)
// with Debian's Python, which has the GTK bindings.

#include <string>
#include <vector>

namespace quorl {

inline std::vector<std::string> colorWindow(std::vector<std::string> arguments) {
  std::vector<std::string> argv{"/usr/bin/python3", QUORL_SOURCE_DIR "/tests/fixtures/x11/color_window.py"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

}  // namespace quorl
