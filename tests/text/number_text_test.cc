#include "text/number_text.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

TEST(Fmt, WholeValuesAsIntegersOthersWithThreeDecimals) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1440, "1440"},   {-180, "-180"},    {2.0, "2"},        {-0.0, "0"},         {0, "0"},
      {1.5, "1.500"},   {0.25, "0.250"},   {0.5, "0.500"},    {-0.5, "-0.500"},    {1.23456, "1.235"},
      {1e20, "100000000000000000000"},     {0.0004, "0.000"}, {-1512.75, "-1512.750"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace quorl
