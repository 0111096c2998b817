#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "accessibility/ax_node.h"
#include "accessibility/roles.h"
#include "text/clean_line.h"

namespace quorl {

// Limits of one read. The renderers use maxDepth (the root is level 0) and maxChars (the text
// budget, in user-perceived characters); maxNodes bounds the reader's snapshot only.
struct OutlineCaps {
  int64_t maxDepth;
  int64_t maxNodes;
  int64_t maxChars;

  friend bool operator==(const OutlineCaps&, const OutlineCaps&) = default;
};

struct Outline {
  std::string text;
  // Ref number to node handle, one entry per "[ref=N]" in the text.
  std::map<int64_t, int64_t> refs;
  // The character budget stopped the rendering.
  bool truncated = false;

  friend bool operator==(const Outline&, const Outline&) = default;
};

// The plain reading of a window, and whether the budget cut it short.
struct TextReading {
  std::string text;
  bool truncated = false;

  friend bool operator==(const TextReading&, const TextReading&) = default;
};

// The text between double quotes, backslashes and double quotes escaped with a backslash.
std::string quoted(std::string_view text);

// The indented outline of a window's descendants, every control numbered with a ref. The window
// node itself gives the header line. A notice is appended, outside the budget, when it was cut.
Outline renderOutline(const AXNode& window, std::string_view appName, const OutlineCaps& caps);

// The text a person would read in the window, one piece per line, within maxChars characters.
TextReading renderText(const AXNode& window, int64_t maxChars);

}  // namespace quorl
