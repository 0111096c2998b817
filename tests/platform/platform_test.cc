#include "platform/platform.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

// A handle that names an element by number, as a backend's proxy objects would: two distinct
// handles may name the same element.
struct NumberHandle : ElementHandle {
  explicit NumberHandle(int n) : number(n) {}
  bool sameElement(const ElementHandle& other) const override {
    auto* that = dynamic_cast<const NumberHandle*>(&other);
    return that && that->number == number;
  }
  int number;
};

Element numbered(int n) { return Element(std::make_shared<NumberHandle>(n)); }

TEST(ElementTest, EqualityIsSameElementNotSameHandle) {
  Element a = numbered(1);
  Element copy = a;
  EXPECT_EQ(a, copy);
  EXPECT_EQ(a, numbered(1));
  EXPECT_FALSE(a == numbered(2));
}

TEST(ElementTest, EmptyElementsEqualEachOtherOnly) {
  Element empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty, Element());
  EXPECT_FALSE(empty == numbered(1));
  EXPECT_FALSE(numbered(1) == empty);
  EXPECT_TRUE(numbered(1));
}

TEST(ElementTest, AttributeValuesCompareByContent) {
  AXValue list = std::vector<Element>{numbered(1), numbered(2)};
  EXPECT_EQ(list, (AXValue{std::vector<Element>{numbered(1), numbered(2)}}));
  EXPECT_FALSE(AXValue{true} == AXValue{1.0});
  EXPECT_EQ(AXValue{(Size{3, 4})}, AXValue{(Size{3, 4})});
}

}  // namespace
}  // namespace quorl
