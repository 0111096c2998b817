#pragma once

// The fast read of a subtree: one call for the application's whole cache, then, level by level
// with every call of a level in flight at once, what the cache cannot vouch for and the values the
// elements' roles call for.

#include <cstddef>

#include "platform/linux/accessibility/atspi_facts.h"

namespace quorl {

// Reads the facts of `root` and its descendants into `facts`: at most `limit` elements, and of
// lists, tables and outlines only the children that are showing (the only ones a reader visits).
void readTree(AtspiFacts& facts, const AtspiRef& root, size_t limit);

// What the cache says about an application's elements, entered into `facts`: the basics of every
// element it lists, and the children of every parent whose children it lists completely and in
// an order it can vouch for. Answers how many elements it listed.
size_t loadCache(AtspiFacts& facts, const std::string& bus);

}  // namespace quorl
