#include "platform/main_loop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace quorl {
namespace {

TEST(MainLoopTest, RunsInlineUntilSomeThreadServesIt) {
  MainLoop loop;
  std::thread::id ranOn;
  loop.runSync([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MainLoopTest, HandsWorkToTheServingThreadAndPassesErrorsBack) {
  // The loop serves for ever, as the real main thread does, so it outlives the test.
  MainLoop& loop = *new MainLoop;
  std::thread::id mainId;
  std::thread([&loop] { loop.run(); }).detach();
  // Wait until the loop serves: work then runs on its thread, not here.
  do {
    loop.runSync([&] { mainId = std::this_thread::get_id(); });
  } while (mainId == std::this_thread::get_id());
  int runs = 0;
  for (int i = 0; i < 100; ++i) {
    loop.runSync([&] {
      EXPECT_EQ(std::this_thread::get_id(), mainId);
      ++runs;
      // A hop made on the main thread itself runs at once.
      loop.runSync([&] { ++runs; });
    });
  }
  EXPECT_EQ(runs, 200);
  EXPECT_THROW(loop.runSync([] { throw std::runtime_error("no front app"); }), std::runtime_error);
}

}  // namespace
}  // namespace quorl
