#include "protocol/serial_queue.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace quorl {
namespace {

TEST(SerialQueue, RunsJobsOneAtATimeInOrderOnItsNamedThread) {
  std::vector<int> order;
  std::vector<std::string> names;
  int running = 0, overlaps = 0;
  {
    SerialQueue queue("quorl-computer.requests");
    EXPECT_EQ(queue.label(), "quorl-computer.requests");
    for (int i = 0; i < 100; ++i) {
      queue.submit([&, i] {
        // Plain, unlocked data: ThreadSanitizer reports any two jobs that overlap.
        overlaps += running++;
        order.push_back(i);
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        names.emplace_back(name);
        --running;
      });
    }
    queue.drain();
    EXPECT_EQ(order.size(), 100u);
  }
  EXPECT_EQ(overlaps, 0);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(names.front(), "quorl-computer.");
}

TEST(SerialQueue, EndingTheQueueFinishesTheJobsAlreadySubmitted) {
  std::mutex lock;
  std::condition_variable changed;
  bool gateOpen = false;
  int finished = 0;
  {
    SerialQueue queue("test");
    queue.submit([&] {
      std::unique_lock guard(lock);
      changed.wait(guard, [&] { return gateOpen; });
      ++finished;
    });
    for (int i = 0; i < 3; ++i) {
      queue.submit([&] {
        std::lock_guard guard(lock);
        ++finished;
      });
    }
    std::lock_guard guard(lock);
    gateOpen = true;
    changed.notify_all();
  }
  EXPECT_EQ(finished, 4);
}

}  // namespace
}  // namespace quorl
