#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "desk.h"

namespace quorl {
namespace {

constexpr std::string_view accessibilityOff =
    R"({"error":{"code":"refused","message":"Accessibility is off",)"
    R"("refusal":{"code":"permission_missing","permission":"accessibility"}},"id":1,"ok":false})";

std::string badRequest(std::string_view message) {
  return R"({"error":{"code":"bad_request","message":)" + JSON(message).write() + R"(},"id":1,"ok":false})";
}

TEST(DispatchTest, NamesMatchExactlyAndAnUnknownNameIsAnsweredAsSent) {
  Desk desk;
  for (std::string name : {"Hello", " hello", "hello ", "HELLO", "inspectFocused", "cancel2", "\u00e9"}) {
    EXPECT_EQ(desk.call(request(name)), R"({"error":{"code":"unknown_command","message":)" +
                                            JSON("unknown command " + name).write() + R"(},"id":1,"ok":false})");
  }
}

TEST(DispatchTest, HelloNeedsNoPermissionAndCleansTheHostName) {
  Desk desk;
  desk.sim.update([](Scene& scene) { scene.accessibility = false; });
  EXPECT_EQ(desk.call(request("hello")),
            R"({"id":1,"ok":true,"result":{"name":"Studio Mac","os":{"major":14,"minor":5,"patch":1},"protocol":1,"version":")" QUORL_VERSION R"("}})");

  desk.sim.update([](Scene& scene) { scene.hostName.reset(); });
  EXPECT_EQ(desk.call(request("hello")),
            R"({"id":1,"ok":true,"result":{"name":"","os":{"major":14,"minor":5,"patch":1},"protocol":1,"version":")" QUORL_VERSION R"("}})");
}

TEST(DispatchTest, GatedCommandsAreRefusedWithoutAccessibilityBeforeAnyParameterIsRead) {
  Desk desk;
  desk.sim.update([](Scene& scene) { scene.accessibility = false; });
  for (std::string_view cmd : {"open", "activate", "inspect", "inspect_at", "inspect_focused"}) {
    EXPECT_EQ(desk.call(request(cmd)), accessibilityOff) << cmd;
  }
  // The commands that read or post input, also before their parameters.
  for (std::string_view cmd : {"read", "click", "scroll", "drag", "type", "key"}) {
    EXPECT_EQ(desk.call(request(cmd)), accessibilityOff) << cmd;
  }
  EXPECT_TRUE(desk.events().empty());
}

// Each row's gate holds before the command reads a parameter, and no command is refused by a gate
// its row does not name.
TEST(DispatchTest, EveryCommandPassesTheGateOfItsRow) {
  using Gate = SystemHandler::Gate;
  const std::string screenLocked =
      R"({"error":{"code":"refused","message":"the screen is locked","refusal":{"code":"screen_locked"}},"id":1,"ok":false})";
  Desk untrusted;
  untrusted.sim.update([](Scene& scene) { scene.accessibility = false; });
  Desk locked;
  locked.sim.update([](Scene& scene) { scene.locked = true; });

  std::vector<std::string_view> names;
  for (const SystemHandler::Command& command : SystemHandler::commands()) {
    names.push_back(command.name);
    const std::string withoutAccessibility = untrusted.call(request(command.name));
    const std::string whileLocked = locked.call(request(command.name));
    EXPECT_EQ(withoutAccessibility == accessibilityOff, command.gate != Gate::none) << command.name;
    EXPECT_EQ(whileLocked == screenLocked, command.gate == Gate::inputReady) << command.name;
  }
  EXPECT_TRUE(untrusted.events().empty());
  EXPECT_TRUE(locked.events().empty());
  EXPECT_EQ(names, (std::vector<std::string_view>{"hello", "facts", "apps", "app_info", "open", "activate", "capture",
                                                  "read", "inspect", "inspect_at", "inspect_focused", "click", "type",
                                                  "key", "scroll", "drag", "forget", "request_permission"}));
}

TEST(DispatchTest, UngatedCommandsReadTheirParametersWithoutAccessibility) {
  Desk desk;
  desk.sim.update([](Scene& scene) { scene.accessibility = false; });
  EXPECT_EQ(desk.call(request("app_info")), badRequest("app is required"));
  EXPECT_EQ(desk.call(request("capture")), badRequest("allowedBundleIds is required"));
  EXPECT_EQ(desk.call(request("forget")), R"({"id":1,"ok":true,"result":{}})");
}

TEST(DispatchTest, RequiredStringsMustBeNonEmptyStrings) {
  Desk desk;
  for (std::string_view members : {"", R"("app":"")", R"("app":5)", R"("app":["Editor"])", R"("app":null)"}) {
    EXPECT_EQ(desk.call(request("app_info", members)), badRequest("app is required")) << members;
  }
  EXPECT_EQ(desk.call(request("open", R"("bundleId":"")")), badRequest("bundleId is required"));
  EXPECT_EQ(desk.call(request("activate")), badRequest("bundleId is required"));
}

TEST(DispatchTest, AllowedBundleIdsMustBeAnArrayHoldingAString) {
  Desk desk;
  for (std::string_view members : {"", R"("allowedBundleIds":"com.example.editor")", R"("allowedBundleIds":{})",
                                   R"("allowedBundleIds":null)"}) {
    EXPECT_EQ(desk.call(request("capture", members)), badRequest("allowedBundleIds is required")) << members;
  }
  for (std::string_view members : {R"("allowedBundleIds":[])", R"("allowedBundleIds":[1,2,null,{}])"}) {
    EXPECT_EQ(desk.call(request("capture", members)),
              R"({"error":{"code":"refused","message":"no app is allowed","refusal":{"code":"no_app"}},"id":1,"ok":false})")
        << members;
  }
  // The empty string is a string: the request goes on, and finds no such application.
  EXPECT_EQ(desk.call(request("read", R"("allowedBundleIds":["",7])")),
            R"({"error":{"code":"refused","message":"no allowed app has a window on screen",)"
            R"("refusal":{"code":"no_app"}},"id":1,"ok":false})");
  // Non-strings are dropped and the strings kept.
  EXPECT_NE(desk.call(request("read", R"("allowedBundleIds":[7,"com.example.editor"])")).find(R"("ok":true)"),
            std::string::npos);
}

TEST(DispatchTest, CaptureLimitsOnlyTightenAndMustBePositiveIntegers) {
  Desk desk;
  for (std::string_view limit : {"maxEdge", "maxPixels", "maxBytes"}) {
    for (std::string_view value : {"0", "-5", "1.5", "\"800\"", "null"}) {
      const std::string members = withEditor("\"" + std::string(limit) + "\":" + std::string(value));
      EXPECT_EQ(desk.call(request("capture", members)), badRequest(std::string(limit) + " must be a positive integer"))
          << members;
    }
  }
  // The 1440x900 display at scale 2 is captured at 1280x800 at most, and at 640x400 under a long
  // edge of 640; a larger edge does not enlarge it.
  for (const auto& [members, size] : std::vector<std::pair<std::string, std::string>>{
           {"\"maxEdge\":640", R"("capturedH":400,"capturedW":640)"},
           {"\"maxEdge\":5000", R"("capturedH":800,"capturedW":1280)"},
           {"\"maxPixels\":256000", R"("capturedH":400,"capturedW":640)"}}) {
    const std::string response = desk.call(request("capture", withEditor(members)));
    EXPECT_NE(response.find(size), std::string::npos) << members << ": " << response.substr(0, 300);
  }
}

TEST(DispatchTest, FactsAnswersTheSnapshotAndTheResponseCarriesAnother) {
  Desk desk;
  JSON response = JSON::parse(desk.call(request("facts")));
  const JSON* result = response.find("result");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(*result, desk.lastFacts);
  EXPECT_EQ(result->find("front")->write(), R"({"bundleId":"com.example.editor","name":"Editor"})");
}

TEST(DispatchTest, AppInfoMarksWhatItFinds) {
  Desk desk;
  JSON found = JSON::parse(desk.call(request("app_info", R"("app":"com.example.editor")")));
  ASSERT_NE(found.find("result"), nullptr) << found.write();
  EXPECT_EQ(*found.find("result")->find("found"), JSON(true));
  EXPECT_EQ(*found.find("result")->find("bundleId"), JSON("com.example.editor"));

  EXPECT_EQ(desk.call(request("app_info", R"("app":"com.example.nowhere")")),
            R"({"id":1,"ok":true,"result":{"found":false}})");
}

TEST(DispatchTest, ForgetMakesEarlierRefsStaleAndDropsTheAgentPointer) {
  Desk desk;
  const int64_t save = desk.refOf("Save");
  desk.call(request("click", R"("ref":)" + std::to_string(save) + "," + std::string(allowEditor)));
  ASSERT_NE(desk.lastFacts.find("agentPointer"), nullptr);

  EXPECT_EQ(desk.call(request("forget")), R"({"id":1,"ok":true,"result":{}})");
  EXPECT_EQ(desk.lastFacts.find("agentPointer"), nullptr);
  EXPECT_EQ(*desk.lastFacts.find("pointerMoved"), JSON(false));
  // The time of the last post is kept.
  EXPECT_NE(desk.lastFacts.find("agentInputAgoSec"), nullptr);

  const std::string ref = std::to_string(save);
  EXPECT_EQ(desk.call(request("inspect", R"("ref":)" + ref + "," + std::string(allowEditor))),
            R"({"error":{"code":"stale_ref","message":"[ref=)" + ref +
                R"(] is not in the latest outline: read the window again"},"id":1,"ok":false})");
}

TEST(DispatchTest, RequestPermissionAsksForOneOfTwoPermissions) {
  Desk desk;
  desk.sim.update([](Scene& scene) {
    scene.accessibility = false;
    scene.screenRecording = false;
    scene.grantOnRequest = true;
  });
  EXPECT_EQ(desk.call(request("request_permission", R"("permission":"accessibility")")),
            R"({"id":1,"ok":true,"result":{"granted":true}})");
  EXPECT_EQ(desk.logged({"request "}), std::vector<std::string>{"request accessibility: granted"});

  desk.sim.update([](Scene& scene) { scene.grantOnRequest = false; });
  EXPECT_EQ(desk.call(request("request_permission", R"("permission":"screen_recording")")),
            R"({"id":1,"ok":true,"result":{"granted":false}})");

  for (std::string_view members : {"", R"("permission":"Accessibility")", R"("permission":"screenRecording")",
                                   R"("permission":1)", R"("permission":"")"}) {
    EXPECT_EQ(desk.call(request("request_permission", members)),
              badRequest("permission must be accessibility or screen_recording"))
        << members;
  }
}

}  // namespace
}  // namespace quorl
