#include "protocol/response.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace quorl {
namespace {

using Code = HelperError::Code;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

struct Case {
  Response response;
  std::string line;
};

TEST(ResponseLine, WritesMembersInByteOrderAndOnlyThosePresent) {
  const JSON facts = JSON::object({{"secureInput", false}, {"frontApp", "com.example/App"}});
  const JSON refusal = JSON::object({{"code", "app_in_the_way"}, {"app", "com.example.other"}});
  const Case cases[] = {
      {{7, Response::Ok{JSON::object({{"b", 1}, {"a", 0.5}})}, facts},
       R"({"facts":{"frontApp":"com.example/App","secureInput":false},"id":7,"ok":true,"result":{"a":0.5,"b":1}})"},
      {{7, Response::Ok{JSON()}, std::nullopt}, R"({"id":7,"ok":true,"result":null})"},
      {{8999999999999999, Response::Ok{JSON::object({{"cancelled", true}})}, std::nullopt},
       R"({"id":8999999999999999,"ok":true,"result":{"cancelled":true}})"},
      // The error's own id never goes to the wire.
      {{0, Response::Error{HelperError::badRequest("not a JSON object", 5), std::nullopt}, std::nullopt},
       R"({"error":{"code":"bad_request","message":"not a JSON object"},"id":0,"ok":false})"},
      {{7, Response::Error{HelperError(Code::cancelled, "cancelled"), std::nullopt}, facts},
       R"({"error":{"code":"cancelled","message":"cancelled"},"facts":{"frontApp":"com.example/App","secureInput":false},"id":7,"ok":false})"},
      {{7, Response::Error{HelperError(Code::refused, "com.example.other is in the way"), refusal}, facts},
       R"({"error":{"code":"refused","message":"com.example.other is in the way","refusal":{"app":"com.example.other","code":"app_in_the_way"}},"facts":{"frontApp":"com.example/App","secureInput":false},"id":7,"ok":false})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.response.line(), c.line);
    EXPECT_EQ(JSON::parse(c.line), c.response.json());
  }
}

TEST(ResponseLine, FallsBackToTheBareLineWhenSomethingCannotBeWritten) {
  const JSON withNaN = JSON::object({{"x", JSON::array({1, nan})}});
  const Case cases[] = {
      {{7, Response::Ok{withNaN}, JSON::object()}, R"({"id":7,"ok":false})"},
      {{7, Response::Ok{JSON(infinity)}, std::nullopt}, R"({"id":7,"ok":false})"},
      {{12, Response::Error{HelperError(Code::refused, "no"), JSON::object({{"at", -infinity}})}, std::nullopt},
       R"({"id":12,"ok":false})"},
      {{0, Response::Ok{JSON::object()}, withNaN}, R"({"id":0,"ok":false})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.response.line(), c.line);
}

}  // namespace
}  // namespace quorl
