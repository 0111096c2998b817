#include "screen/png.h"

#include <libdeflate.h>

#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "protocol/helper_error.h"

// A PNG holds one zlib stream of filtered rows in a few CRC-framed chunks; that framing is all we
// write here, and libdeflate does the compression. Screenshots of user interfaces compress better
// and faster with libdeflate at level 6 and no row filter than with zlib's adaptive filters (see
// bench/capture_bench.cc): flat areas leave long runs that the filters only break up.

namespace quorl {

namespace {

constexpr int compressionLevel = 6;

[[noreturn]] void fail() { throw HelperError(HelperError::Code::failed, "could not encode PNG"); }

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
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

// A compressor keeps large tables; one per thread is reused across screenshots.
libdeflate_compressor* compressor() {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> instance(
      libdeflate_alloc_compressor(compressionLevel));
  return instance.get();
}

}  // namespace

std::vector<uint8_t> pngData(const Image& image) {
  constexpr auto maxSide = static_cast<int64_t>(std::numeric_limits<int32_t>::max());
  if (image.width <= 0 || image.height <= 0 || image.width > maxSide || image.height > maxSide) fail();
  const auto width = static_cast<size_t>(image.width);
  const auto height = static_cast<size_t>(image.height);
  const size_t rowBytes = width * 4;
  if (image.rgba.size() != rowBytes * height) fail();
  libdeflate_compressor* deflater = compressor();
  if (!deflater) fail();

  // Every row starts with its filter type: 0, none.
  std::vector<uint8_t> rows((rowBytes + 1) * height);
  for (size_t y = 0; y < height; ++y) {
    uint8_t* row = rows.data() + y * (rowBytes + 1);
    row[0] = 0;
    std::memcpy(row + 1, image.rgba.data() + y * rowBytes, rowBytes);
  }
  std::vector<uint8_t> compressed(libdeflate_zlib_compress_bound(deflater, rows.size()));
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
  // Bit depth 8, colour type 6 (RGBA), deflate, adaptive filtering method, no interlace.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  appendChunk(png, "IHDR", header.data(), header.size());
  appendChunk(png, "IDAT", compressed.data(), compressedSize);
  appendChunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace quorl
