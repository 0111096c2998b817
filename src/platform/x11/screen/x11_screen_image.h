#pragma once

// Pixel work of the screen capture, free of X: a canvas of 32-bit pixels as the X server stores
// them for depths 24 and 32 (0x00RRGGBB words, the top byte ignored), windows pasted onto it, and
// the finished canvas scaled and turned into an RGBA image.

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace quorl {

struct Canvas {
  int64_t width = 0;
  int64_t height = 0;
  // Row after row, no padding; black where nothing was pasted.
  std::vector<uint32_t> pixels;
  // The scaled pixels on their way to an image, kept for the same reason as the canvas.
  std::vector<uint32_t> scaled;

  // Makes the canvas `width` × `height` and black, keeping its memory: fresh memory costs a page
  // fault per page on first touch, which for a display-sized canvas took longer than the rest of a
  // screenshot (Linux VM, 1280 × 800).
  void reset(int64_t width, int64_t height);
  // Copies `width` × `height` pixels, rows `sourceStride` pixels apart, to (x, y); the caller keeps
  // the rectangle inside the canvas.
  void paste(const uint32_t* source, int64_t sourceStride, int64_t x, int64_t y, int64_t width, int64_t height);
  // Makes `width` × `height` pixels at (x, y) black again; the caller keeps the rectangle inside.
  void blacken(int64_t x, int64_t y, int64_t width, int64_t height);
};

// The canvas as an opaque RGBA image of exactly `size` pixels, scaled bilinearly when the size
// differs.
Image rgbaImage(Canvas& canvas, PixelSize size);

}  // namespace quorl
