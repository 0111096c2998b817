#pragma once

#include <chrono>
#include <thread>

#include "platform/platform.h"

namespace quorl {

// Real time on the monotonic clock: the clock of a backend that serves a real desktop.
class SteadyClock final : public Clock {
 public:
  double now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  void sleep(double seconds) override {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
};

}  // namespace quorl
