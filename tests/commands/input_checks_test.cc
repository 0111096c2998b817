#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "desk.h"

namespace quorl {
namespace {

constexpr std::string_view screenLocked =
    R"({"error":{"code":"refused","message":"the screen is locked","refusal":{"code":"screen_locked"}},"id":1,"ok":false})";

TEST(InputReadyTest, NoInputWhileTheScreenIsLocked) {
  struct Case {
    std::string name;
    std::function<void(Scene&)> lock;
  };
  const std::vector<Case> locks = {
      {"session", [](Scene& scene) { scene.locked = true; }},
      {"display asleep", [](Scene& scene) { scene.displayAsleep = true; }},
      {"screen saver in front",
       [](Scene& scene) {
         SimApp saver;
         saver.pid = 400;
         saver.bundleId = "com.apple.ScreenSaver.Engine";
         scene.apps.push_back(saver);
         scene.frontPid = 400;
       }},
  };
  for (const Case& lock : locks) {
    Desk desk;
    desk.sim.update(lock.lock);
    // Before any parameter is read.
    for (std::string_view cmd : {"click", "scroll", "drag", "type", "key"}) {
      EXPECT_EQ(desk.call(request(cmd)), screenLocked) << lock.name << " " << cmd;
    }
    EXPECT_TRUE(desk.events().empty()) << lock.name;
  }
}

TEST(EnsureAllowedTest, AnElementOfAnUnidentifiableProcessIsRefusedWithoutApp) {
  Desk desk;
  const int64_t save = desk.refOf("Save");
  desk.accessibility.pidFault = [](const Element&) { return std::nullopt; };
  EXPECT_EQ(desk.call(request("inspect", R"("ref":)" + std::to_string(save) + "," + std::string(allowEditor))),
            R"({"error":{"code":"refused","message":"that element is not in an allowed app",)"
            R"("refusal":{"code":"app_in_the_way"}},"id":1,"ok":false})");
}

TEST(SafeOnlyTest, WithoutAnElementNoAppIsExempt) {
  Desk desk;
  EXPECT_EQ(desk.call(request("click", R"("x":1300,"y":850,"safeOnly":true,)"
                                       R"("fullControlBundleIds":["com.example.editor","com.example.mail"],)" +
                                           std::string(allowEditor))),
            R"({"error":{"code":"refused","message":"the target needs approval",)"
            R"("refusal":{"code":"needs_approval","stage":"at_action"}},"id":1,"ok":false})");
}

TEST(SafeOnlyTest, AnElementOfAnUnidentifiableProcessIsNotExempt) {
  Desk desk;
  desk.accessibility.pidFault = [](const Element&) { return std::nullopt; };
  EXPECT_EQ(desk.call(request("drag", R"("from":{"x":40,"y":140},"to":{"x":50,"y":140},"safeOnly":true,)"
                                      R"("fullControlBundleIds":["com.example.editor"],)" +
                                          std::string(allowEditor))),
            R"({"error":{"code":"refused","message":"a drag needs approval",)"
            R"("refusal":{"code":"needs_approval","stage":"at_action"}},"id":1,"ok":false})");
}

}  // namespace
}  // namespace quorl
