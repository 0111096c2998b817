#include "protocol/cancellation.h"

#include <gtest/gtest.h>

#include "protocol/helper_error.h"

namespace quorl {
namespace {

TEST(Cancellation, CheckPassesUntilCancelledThenFailsEveryTime) {
  Cancellation cancellation;
  EXPECT_FALSE(cancellation.isCancelled());
  EXPECT_NO_THROW(cancellation.check());

  cancellation.cancel();
  cancellation.cancel();
  EXPECT_TRUE(cancellation.isCancelled());
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      cancellation.check();
      ADD_FAILURE() << "check passed on a cancelled flag";
    } catch (const HelperError& error) {
      EXPECT_EQ(error, HelperError(HelperError::Code::cancelled, "cancelled"));
    }
  }
}

}  // namespace
}  // namespace quorl
