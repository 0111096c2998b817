#include "protocol/serial_queue.h"

#include <pthread.h>

#include <utility>

namespace quorl {

namespace {

void nameCurrentThread(const std::string& label) {
#ifdef __APPLE__
  pthread_setname_np(label.c_str());
#else
  // Linux refuses names longer than 15 bytes rather than cutting them.
  pthread_setname_np(pthread_self(), label.substr(0, 15).c_str());
#endif
}

}  // namespace

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), worker_([this] { work(); }) {}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void SerialQueue::submit(std::function<void()> job) {
  {
    std::lock_guard guard(lock_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SerialQueue::drain() {
  std::mutex doneLock;
  std::condition_variable doneSignal;
  bool done = false;
  submit([&] {
    // Notified under the lock: once the waiter sees done it may return and end these locals.
    std::lock_guard guard(doneLock);
    done = true;
    doneSignal.notify_one();
  });
  std::unique_lock guard(doneLock);
  doneSignal.wait(guard, [&] { return done; });
}

void SerialQueue::work() {
  nameCurrentThread(label_);
  std::unique_lock guard(lock_);
  for (;;) {
    wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    guard.unlock();
    job();
    guard.lock();
  }
}

}  // namespace quorl
