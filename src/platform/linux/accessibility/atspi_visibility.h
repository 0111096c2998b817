#pragma once

// What a person can see, from AT-SPI's states and extents: the rules that
// decide which elements a read hands up and which a hit test may land on.

#include <cstdint>
#include <optional>

#include "platform/coordinates.h"

namespace quorl {

// Whether an element is on screen: showing and visible, with a frame that has a
// size and meets `area` (the part of its window its ancestors leave visible;
// absent when nothing clips it). Extents of -1 × -1 say nothing (Firefox gives
// them to toolbars and sections without a box of their own), so they neither
// hide an element nor clip its children. Menus open in windows of their own, so
// no ancestor clips them.
bool isOnScreen(uint32_t role, uint64_t states, const std::optional<Rect>& extents, const std::optional<Rect>& area);

// Whether the states alone leave an element on screen: only then do its extents matter.
bool mayBeOnScreen(uint64_t states);

// The area the children of an element must meet: a window's frame, cut by every
// scrolling element and embedded document on the way down; nothing for the
// children of a menu, which open in windows of their own, outside their
// parent's.
std::optional<Rect> areaForChildren(uint32_t role, bool topLevel, const std::optional<Rect>& extents,
                                    const std::optional<Rect>& area);

// The part two rectangles share; empty (zero size) when they do not meet.
Rect intersection(const Rect& a, const Rect& b);

}  // namespace quorl
