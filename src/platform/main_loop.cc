#include "platform/main_loop.h"

namespace quorl {

void MainLoop::run() {
  std::unique_lock lock(mutex_);
  mainThread_ = std::this_thread::get_id();
  serving_ = true;
  for (;;) {
    changed_.wait(lock, [this] { return !jobs_.empty(); });
    Job* job = jobs_.front();
    jobs_.pop_front();
    lock.unlock();
    try {
      (*job->work)();
    } catch (...) {
      job->error = std::current_exception();
    }
    lock.lock();
    job->done = true;
    changed_.notify_all();
  }
}

void MainLoop::runSync(const std::function<void()>& work) {
  std::unique_lock lock(mutex_);
  if (!serving_ || std::this_thread::get_id() == mainThread_) {
    lock.unlock();
    work();
    return;
  }
  Job job{&work, nullptr};
  jobs_.push_back(&job);
  changed_.notify_all();
  changed_.wait(lock, [&job] { return job.done; });
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace quorl
