// From a screenshot image to the Base64 text of its PNG: the work "capture" adds after the platform
// hands over the pixels. The image is a real 1280 x 800 screenshot of gtk3-widget-factory.

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "protocol/json.h"
#include "screen/base64.h"
#include "screen/png.h"

namespace quorl {
namespace {

Image loadScreenshot() {
  const std::string path = std::string(QUORL_SOURCE_DIR) + "/tests/fixtures/images/gtk-widget-factory-1280x800.png";
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) throw std::runtime_error("cannot read " + path);
  png.format = PNG_FORMAT_RGBA;
  Image image{png.width, png.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(png))};
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) throw std::runtime_error("bad " + path);
  return image;
}

const Image& screenshot() {
  static const Image image = loadScreenshot();
  return image;
}

void BM_PngData(benchmark::State& state) {
  const Image& image = screenshot();
  size_t bytes = 0;
  for (auto _ : state) bytes = pngData(image).size();
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PngData)->Unit(benchmark::kMillisecond);

void BM_Base64Of4MB(benchmark::State& state) {
  const std::vector<uint8_t> bytes(3'932'160, 0xA5);
  for (auto _ : state) benchmark::DoNotOptimize(base64(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Base64Of4MB)->Unit(benchmark::kMillisecond);

void BM_ImageToBase64(benchmark::State& state) {
  const Image& image = screenshot();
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
