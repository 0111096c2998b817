#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quorl {

// Standard Base64 with "=" padding and no line breaks.
std::string base64(std::span<const uint8_t> bytes);

}  // namespace quorl
