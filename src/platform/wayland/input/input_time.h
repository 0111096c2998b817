#pragma once

#include <chrono>
#include <cstdint>

namespace quorl {

// The time stamp input events carry: milliseconds of the monotonic clock.
inline uint32_t inputTime() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace quorl
