#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace quorl {

// A serial work queue: one worker thread runs the submitted jobs one at a time, in submission
// order. Jobs must not throw.
class SerialQueue {
 public:
  // The worker thread is named after the label (cut to the 15 bytes Linux allows).
  explicit SerialQueue(std::string label);
  // Runs every job already submitted, then stops the worker.
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // Queues the job and returns at once.
  void submit(std::function<void()> job);
  // Returns when every job submitted before the call has finished. Never call it from a job.
  void drain();

  const std::string& label() const { return label_; }

 private:
  void work();

  const std::string label_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace quorl
