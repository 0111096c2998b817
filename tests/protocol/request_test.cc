#include "protocol/request.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "protocol/helper_error.h"

namespace quorl {
namespace {

using Parsed = std::variant<Request, HelperError>;

Parsed parse(const std::string& line) {
  try {
    return Request::parse(line);
  } catch (const HelperError& error) {
    return error;
  }
}

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

const HelperError notAnObject = HelperError::badRequest("not a JSON object");
const HelperError badId = HelperError::badRequest("id must be a positive integer");
HelperError noCmd(int64_t id) { return HelperError::badRequest("cmd is required", id); }

struct Case {
  std::string line;
  Parsed expected;
};

TEST(RequestParse, ChecksInOrderAndTheFirstFailureWins) {
  const Case cases[] = {
      // Not an object at all.
      {"[1]", notAnObject},
      {"5", notAnObject},
      {"\"text\"", notAnObject},
      {"null", notAnObject},
      {"{\"id\":1,\"cmd\":\"hello\"", notAnObject},
      {"{\"id\":1,\"cmd\":\"hello\"} x", notAnObject},
      {"{'id':1}", notAnObject},
      // Deeper than the reader goes: malformed like any other line, not a crash.
      {std::string(100000, '['), notAnObject},
      {nested(100000), notAnObject},
      {"{\"id\":1,\"cmd\":\"hello\",\"p\":" + nested(100000) + "}", notAnObject},
      // The id comes before the command.
      {"{}", badId},
      {"{\"cmd\":\"hello\"}", badId},
      {"{\"cmd\":5}", badId},
      {"{\"id\":0,\"cmd\":\"hello\"}", badId},
      {"{\"id\":-3,\"cmd\":\"hello\"}", badId},
      {"{\"id\":2.5,\"cmd\":\"hello\"}", badId},
      {"{\"id\":9e15,\"cmd\":\"hello\"}", badId},
      {"{\"id\":9000000000000000,\"cmd\":\"hello\"}", badId},
      {"{\"id\":\"1\",\"cmd\":\"hello\"}", badId},
      {"{\"id\":true,\"cmd\":\"hello\"}", badId},
      {"{\"id\":null,\"cmd\":\"hello\"}", badId},
      {"{\"id\":[1],\"cmd\":\"hello\"}", badId},
      // A valid id travels with the command error.
      {"{\"id\":7}", noCmd(7)},
      {"{\"id\":7,\"cmd\":5}", noCmd(7)},
      {"{\"id\":7,\"cmd\":\"\"}", noCmd(7)},
      {"{\"id\":7,\"cmd\":null}", noCmd(7)},
      {"{\"id\":7,\"cmd\":[\"hello\"]}", noCmd(7)},
      {"{\"id\":7.0,\"cmd\":false}", noCmd(7)},
      // Accepted.
      {"{\"id\":1.0,\"cmd\":\"hello\"}", Request{1, "hello", {}}},
      {"{\"id\":1e0,\"cmd\":\"hello\"}", Request{1, "hello", {}}},
      {"{\"cmd\":\"hello\",\"id\":8999999999999999}", Request{8999999999999999, "hello", {}}},
      {"{\"id\":3,\"cmd\":\" Hello \"}", Request{3, " Hello ", {}}},
      {"{\"id\":3,\"cmd\":\"cancel\",\"target\":2}", Request{3, "cancel", {{"target", 2}}}},
      {"{\"x\":1,\"id\":4,\"cmd\":\"click\",\"ids\":{\"id\":5},\"cmd2\":\"\"}",
       Request{4, "click", {{"x", 1}, {"ids", JSON::object({{"id", 5}})}, {"cmd2", ""}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 80));
    Parsed parsed = parse(c.line);
    if (const auto* expected = std::get_if<HelperError>(&c.expected)) {
      const auto* error = std::get_if<HelperError>(&parsed);
      ASSERT_NE(error, nullptr) << "parsed";
      EXPECT_EQ(error->message, expected->message);
      EXPECT_EQ(error->id, expected->id);
      EXPECT_EQ(error->code, HelperError::Code::badRequest);
    } else {
      const auto* request = std::get_if<Request>(&parsed);
      ASSERT_NE(request, nullptr) << std::get<HelperError>(parsed).message;
      EXPECT_EQ(*request, std::get<Request>(c.expected));
    }
  }
}

}  // namespace
}  // namespace quorl
