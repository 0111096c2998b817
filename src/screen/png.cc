#include "screen/png.h"

#include <libdeflate.h>

#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "protocol/helper_error.h"

// A PNG holds one zlib stream of filtered rows in a few CRC-framed chunks; that framing is all we
// write here, and libdeflate does the compression. The choices below were measured on real
// screenshots (see bench/capture_bench.cc): gtk3-widget-factory full and mostly black (as a capture
// of a few allowed windows is) at 1280 x 800 and 1568 x 980, and a photo in Firefox.
// - Opaque images go out as RGB: a quarter fewer bytes to compress, so both faster and smaller
//   than RGBA (1280 x 800 interface at level 6: 6.9 ms and 88.5 kB against 8.4 ms and 96.9 kB).
//   At 1280 x 800 even incompressible RGB stays under the capture's byte limit.
// - No row filter: on interface pixels "none" gave the smallest output; sub, up and paeth each made
//   it larger, and a per-row choice among them cost 2-5 times the whole encoding to gain a few
//   percent. Filters pay only on photos, which stay under the limit anyway.
// - Level 4: levels 2-4 were the fastest (level 1 was slower on black areas) and 4 the smallest of
//   them; level 6 took 13 % longer on interfaces (6.9 against 6.1 ms) and 23 % on the photo for
//   8-13 % fewer bytes of a PNG that is 30-130 kB, far below any limit.

namespace quorl {

namespace {

constexpr int compressionLevel = 4;

[[noreturn]] void fail() { throw HelperError(HelperError::Code::failed, "could not encode PNG"); }

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Whether every pixel's alpha is 255.
bool opaque(const std::vector<uint8_t>& rgba) {
  uint8_t all = 255;
  for (size_t i = 3; i < rgba.size(); i += 4) all &= rgba[i];
  return all == 255;
}

// The rows as the PNG stream holds them, into `rows`: each starts with its filter type (0, none)
// and has `channels` bytes a pixel, the first `channels` of each RGBA pixel.
void fillRows(const Image& image, size_t channels, std::vector<uint8_t>& rows) {
  const auto width = static_cast<size_t>(image.width);
  const auto height = static_cast<size_t>(image.height);
  const size_t rowBytes = width * channels;
  rows.resize((rowBytes + 1) * height);
  const uint8_t* from = image.rgba.data();
  for (size_t y = 0; y < height; ++y) {
    uint8_t* to = rows.data() + y * (rowBytes + 1);
    *to++ = 0;
    if (channels == 4) {
      std::memcpy(to, from, rowBytes);
      from += rowBytes;
      continue;
    }
    for (size_t x = 0; x < width; ++x, from += 4, to += 3) std::memcpy(to, from, 3);
  }
}

// Appends one chunk: length, type, data, and the CRC of type and data.
void appendChunk(std::vector<uint8_t>& out, std::string_view type, const uint8_t* data, size_t size) {
  appendBigEndian(out, static_cast<uint32_t>(size));
  const size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  if (size > 0) out.insert(out.end(), data, data + size);
  appendBigEndian(out, libdeflate_crc32(0, out.data() + typeAt, 4 + size));
}

struct CompressorDeleter {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// What one thread keeps from one PNG to the next: the compressor's large tables, and the rows and
// compressed bytes of a screenshot. Fresh memory that size costs a page fault per page on first
// touch, which took longer than the compression (Linux VM, 1280 x 800).
struct Encoder {
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor{libdeflate_alloc_compressor(compressionLevel)};
  std::vector<uint8_t> rows;
  std::vector<uint8_t> compressed;
};

Encoder& encoder() {
  thread_local Encoder instance;
  return instance;
}

}  // namespace

std::vector<uint8_t> pngData(const Image& image) {
  constexpr auto maxSide = static_cast<int64_t>(std::numeric_limits<int32_t>::max());
  if (image.width <= 0 || image.height <= 0 || image.width > maxSide || image.height > maxSide) fail();
  const auto width = static_cast<size_t>(image.width);
  const auto height = static_cast<size_t>(image.height);
  if (image.rgba.size() != width * height * 4) fail();
  Encoder& kept = encoder();
  libdeflate_compressor* deflater = kept.compressor.get();
  if (!deflater) fail();

  const bool rgb = opaque(image.rgba);
  std::vector<uint8_t>& rows = kept.rows;
  fillRows(image, rgb ? 3 : 4, rows);
  std::vector<uint8_t>& compressed = kept.compressed;
  compressed.resize(libdeflate_zlib_compress_bound(deflater, rows.size()));
  const size_t compressedSize =
      libdeflate_zlib_compress(deflater, rows.data(), rows.size(), compressed.data(), compressed.size());
  if (compressedSize == 0) fail();

  std::vector<uint8_t> png;
  png.reserve(compressedSize + 64);
  static constexpr std::array<uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.insert(png.end(), signature.begin(), signature.end());
  std::vector<uint8_t> header;
  appendBigEndian(header, static_cast<uint32_t>(width));
  appendBigEndian(header, static_cast<uint32_t>(height));
  // Bit depth 8, colour type 2 (RGB) or 6 (RGBA), deflate, adaptive filtering method, no interlace.
  header.insert(header.end(), {8, static_cast<uint8_t>(rgb ? 2 : 6), 0, 0, 0});
  appendChunk(png, "IHDR", header.data(), header.size());
  appendChunk(png, "IDAT", compressed.data(), compressedSize);
  appendChunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace quorl
