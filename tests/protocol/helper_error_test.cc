#include "protocol/helper_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl {
namespace {

TEST(HelperError, WireStringsRoundTripInTheirOrder) {
  std::vector<std::string> strings;
  for (HelperError::Code code : HelperError::allCodes) {
    strings.emplace_back(wireString(code));
    EXPECT_EQ(codeFromWireString(wireString(code)), code);
  }
  EXPECT_EQ(strings, (std::vector<std::string>{"bad_request", "unknown_command", "stale_ref", "refused",
                                               "permission_missing", "cancelled", "failed"}));
}

TEST(HelperError, OtherStringsNameNoCode) {
  for (const char* text : {"", "badRequest", "Bad_Request", "bad_request ", "ok"}) {
    EXPECT_EQ(codeFromWireString(text), std::nullopt) << text;
  }
}

TEST(HelperError, BadRequestCarriesItsIdAndMessage) {
  HelperError error = HelperError::badRequest("cmd is required", 7);
  EXPECT_EQ(error.code, HelperError::Code::badRequest);
  EXPECT_EQ(error.id, 7);
  EXPECT_STREQ(error.what(), "cmd is required");
  EXPECT_NE(error, HelperError::badRequest("cmd is required"));
}

}  // namespace
}  // namespace quorl
