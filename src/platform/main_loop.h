#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/platform.h"

namespace quorl {

// A main thread for a backend that has no platform run loop of its own: the thread that calls
// `run` becomes the main thread and serves the work other threads hand to it with `runSync`,
// one piece at a time, in the order handed over. `main` calls `run` last; it never returns.
class MainLoop final : public MainThread {
 public:
  [[noreturn]] void run();

  // Runs `work` on the main thread and waits for it; at once when already on the main thread or
  // when no thread serves the loop yet (start-up, and unit tests that never call `run`).
  void runSync(const std::function<void()>& work) override;

 private:
  struct Job {
    const std::function<void()>* work;
    std::exception_ptr error;
    bool done = false;
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job*> jobs_;
  std::thread::id mainThread_;
  bool serving_ = false;
};

}  // namespace quorl
