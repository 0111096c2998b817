#include "platform/x11/screen/x11_screen_image.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

std::vector<uint8_t> pixel(const Image& image, int64_t x, int64_t y) {
  const auto at = image.rgba.begin() + (y * image.width + x) * 4;
  return {at, at + 4};
}

TEST(ScreenImageTest, PastedPixelsBecomeOpaqueRgba) {
  Canvas canvas;
  canvas.reset(3, 2);
  // The server's top byte is undefined for depth 24 windows: it must not leak into alpha.
  const uint32_t window[] = {0x00112233, 0xFF445566};
  canvas.paste(window, 2, 1, 1, 2, 1);
  const Image image = rgbaImage(canvas, {3, 2});
  EXPECT_EQ(pixel(image, 0, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
  EXPECT_EQ(pixel(image, 1, 1), (std::vector<uint8_t>{0x11, 0x22, 0x33, 255}));
  EXPECT_EQ(pixel(image, 2, 1), (std::vector<uint8_t>{0x44, 0x55, 0x66, 255}));
}

TEST(ScreenImageTest, ScalesBilinearlyWithoutDarkEdges) {
  Canvas canvas;
  canvas.reset(4, 4);
  const std::vector<uint32_t> white(16, 0x00FFFFFF);
  canvas.paste(white.data(), 4, 0, 0, 4, 4);
  for (const PixelSize size : {PixelSize{2, 2}, PixelSize{3, 5}, PixelSize{8, 8}}) {
    const Image image = rgbaImage(canvas, size);
    ASSERT_EQ(image.rgba.size(), static_cast<size_t>(size.width * size.height * 4));
    EXPECT_EQ(pixel(image, 0, 0), (std::vector<uint8_t>{255, 255, 255, 255})) << size.width << "x" << size.height;
    EXPECT_EQ(pixel(image, size.width - 1, size.height - 1), (std::vector<uint8_t>{255, 255, 255, 255}));
  }
  // Half black, half white, halved: the middle blends, the sides keep their colour.
  canvas.reset(4, 1);
  const uint32_t right[] = {0x00FFFFFF, 0x00FFFFFF};
  canvas.paste(right, 2, 2, 0, 2, 1);
  const Image half = rgbaImage(canvas, {2, 1});
  EXPECT_LT(pixel(half, 0, 0)[0], pixel(half, 1, 0)[0]);
}

}  // namespace
}  // namespace quorl
