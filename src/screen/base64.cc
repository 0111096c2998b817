#include "screen/base64.h"

#include <array>

namespace quorl {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12-bit value: three input bytes become two table look-ups.
const std::array<char, 4096 * 2>& pairTable() {
  static const std::array<char, 4096 * 2> table = [] {
    std::array<char, 4096 * 2> pairs{};
    for (int i = 0; i < 4096; ++i) {
      pairs[2 * i] = alphabet[i >> 6];
      pairs[2 * i + 1] = alphabet[i & 63];
    }
    return pairs;
  }();
  return table;
}

}  // namespace

std::string base64(std::span<const uint8_t> bytes) {
  const auto& pairs = pairTable();
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* o = out.data();
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, o += 4) {
    const uint32_t triple = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    const char* high = &pairs[2 * (triple >> 12)];
    const char* low = &pairs[2 * (triple & 0xFFF)];
    o[0] = high[0];
    o[1] = high[1];
    o[2] = low[0];
    o[3] = low[1];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    const uint32_t triple = (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
    o[0] = alphabet[triple >> 18];
    o[1] = alphabet[(triple >> 12) & 63];
    if (rest == 2) o[2] = alphabet[(triple >> 6) & 63];
  }
  return out;
}

}  // namespace quorl
