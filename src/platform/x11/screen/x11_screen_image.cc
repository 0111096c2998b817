#include "platform/x11/screen/x11_screen_image.h"

#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace quorl {

namespace {

struct PixmanDeleter {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanDeleter>;

void toRgba(const uint32_t* pixels, size_t count, uint8_t* out) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t pixel = pixels[i];
    out[0] = static_cast<uint8_t>(pixel >> 16);
    out[1] = static_cast<uint8_t>(pixel >> 8);
    out[2] = static_cast<uint8_t>(pixel);
    out[3] = 255;
    out += 4;
  }
}

}  // namespace

void Canvas::reset(int64_t width, int64_t height) {
  this->width = width;
  this->height = height;
  pixels.assign(static_cast<size_t>(width * height), 0);
}

void Canvas::paste(const uint32_t* source, int64_t sourceStride, int64_t x, int64_t y, int64_t width, int64_t height) {
  for (int64_t row = 0; row < height; ++row) {
    std::memcpy(&pixels[static_cast<size_t>((y + row) * this->width + x)], source + row * sourceStride,
                static_cast<size_t>(width) * sizeof(uint32_t));
  }
}

void Canvas::blacken(int64_t x, int64_t y, int64_t width, int64_t height) {
  for (int64_t row = 0; row < height; ++row) {
    const auto start = pixels.begin() + static_cast<std::ptrdiff_t>((y + row) * this->width + x);
    std::fill(start, start + static_cast<std::ptrdiff_t>(width), 0u);
  }
}

Image rgbaImage(Canvas& canvas, PixelSize size) {
  Image image{size.width, size.height, std::vector<uint8_t>(static_cast<size_t>(size.width * size.height * 4))};
  if (size.width == canvas.width && size.height == canvas.height) {
    toRgba(canvas.pixels.data(), canvas.pixels.size(), image.rgba.data());
    return image;
  }
  const PixmanImage source(pixman_image_create_bits(PIXMAN_x8r8g8b8, static_cast<int>(canvas.width),
                                                    static_cast<int>(canvas.height), canvas.pixels.data(),
                                                    static_cast<int>(canvas.width * 4)));
  // Scaling within one format keeps to pixman's fast bilinear paths (1024 × 640 from 1280 × 800:
  // 1 ms, against 7 ms when the same pass also converts to RGBA).
  canvas.scaled.resize(static_cast<size_t>(size.width * size.height));
  const PixmanImage target(pixman_image_create_bits(PIXMAN_x8r8g8b8, static_cast<int>(size.width),
                                                    static_cast<int>(size.height), canvas.scaled.data(),
                                                    static_cast<int>(size.width * 4)));
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform,
                              pixman_double_to_fixed(static_cast<double>(canvas.width) / static_cast<double>(size.width)),
                              pixman_double_to_fixed(static_cast<double>(canvas.height) / static_cast<double>(size.height)));
  pixman_image_set_transform(source.get(), &transform);
  pixman_image_set_filter(source.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // Edge pixels repeat outwards, so that the border does not fade into black.
  pixman_image_set_repeat(source.get(), PIXMAN_REPEAT_PAD);
  pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, target.get(), 0, 0, 0, 0, 0, 0,
                           static_cast<int>(size.width), static_cast<int>(size.height));
  toRgba(canvas.scaled.data(), canvas.scaled.size(), image.rgba.data());
  return image;
}

}  // namespace quorl
