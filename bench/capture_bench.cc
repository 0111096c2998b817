// From a screenshot image to the Base64 text of its PNG: the work "capture" adds after the platform
// hands over the pixels. The frames are real screenshots of gtk3-widget-factory filling the
// display, at 1280 x 800 (the largest capture) and 1568 x 980 (the long edge of an image for an
// MCP host), whole and mostly black: all but one window-sized area (a fifth of the frame) black,
// as a capture of a few allowed windows is.

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "process_usage.h"
#include "protocol/json.h"
#include "screen/base64.h"
#include "screen/png.h"

namespace quorl {
namespace {

Image loadScreenshot(const std::string& name) {
  const std::string path = std::string(QUORL_SOURCE_DIR) + "/tests/fixtures/images/" + name;
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) throw std::runtime_error("cannot read " + path);
  png.format = PNG_FORMAT_RGBA;
  Image image{png.width, png.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(png))};
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) throw std::runtime_error("bad " + path);
  return image;
}

// Black but for a window-sized area: two fifths of the width, half the height.
Image mostlyBlack(Image image) {
  const int64_t left = image.width * 3 / 10, right = left + image.width * 2 / 5;
  const int64_t top = image.height / 20, bottom = top + image.height / 2;
  for (int64_t y = 0; y < image.height; ++y) {
    for (int64_t x = 0; x < image.width; ++x) {
      if (x >= left && x < right && y >= top && y < bottom) continue;
      std::fill_n(image.rgba.begin() + (y * image.width + x) * 4, 3, 0);
    }
  }
  return image;
}

enum class Frame { full1280, black1280, full1568, black1568 };

const Image& screenshot(Frame frame) {
  static const Image full1280 = loadScreenshot("gtk-widget-factory-1280x800.png");
  static const Image black1280 = mostlyBlack(full1280);
  static const Image full1568 = loadScreenshot("gtk-widget-factory-1568x980.png");
  static const Image black1568 = mostlyBlack(full1568);
  switch (frame) {
    case Frame::full1280: return full1280;
    case Frame::black1280: return black1280;
    case Frame::full1568: return full1568;
    case Frame::black1568: return black1568;
  }
  throw std::logic_error("no such frame");
}

void BM_PngData(benchmark::State& state, Frame frame) {
  const Image& image = screenshot(frame);
  size_t bytes = 0;
  const double faultsBefore = bench::pageFaults();
  for (auto _ : state) bytes = pngData(image).size();
  state.counters["page_faults"] = (bench::pageFaults() - faultsBefore) / static_cast<double>(state.iterations());
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_PngData, full_1280x800, Frame::full1280)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PngData, mostly_black_1280x800, Frame::black1280)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PngData, full_1568x980, Frame::full1568)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PngData, mostly_black_1568x980, Frame::black1568)->Unit(benchmark::kMillisecond);

void BM_Base64Of4MB(benchmark::State& state) {
  const std::vector<uint8_t> bytes(3'932'160, 0xA5);
  for (auto _ : state) benchmark::DoNotOptimize(base64(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Base64Of4MB)->Unit(benchmark::kMillisecond);

void BM_ImageToBase64(benchmark::State& state) {
  const Image& image = screenshot(Frame::full1280);
  for (auto _ : state) benchmark::DoNotOptimize(base64(pngData(image)));
}
BENCHMARK(BM_ImageToBase64)->Unit(benchmark::kMillisecond);

// The response line of a capture at the byte limit: 5 MB of Base64 that needs no escaping.
void BM_WriteCaptureLine(benchmark::State& state) {
  const std::string png = base64(std::vector<uint8_t>(3'932'160, 0x5A));
  JSON line = JSON::object({{"id", 7}, {"ok", true}, {"result", JSON::object({{"png", png}})}});
  for (auto _ : state) benchmark::DoNotOptimize(line.write());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * png.size()));
}
BENCHMARK(BM_WriteCaptureLine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorl
