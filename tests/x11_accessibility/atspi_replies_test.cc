#include "platform/linux/accessibility/atspi_replies.h"

#include <gtest/gtest.h>

#include "platform/linux/base/glib_owners.h"

namespace quorl {
namespace {

// A value of the given type written in GVariant's text format.
GVariantPtr parsed(const char* type, const char* text) {
  GErrorOut error;
  GVariantPtr value = sinkVariant(g_variant_parse(G_VARIANT_TYPE(type), text, nullptr, nullptr, error.out()));
  if (!value) ADD_FAILURE() << text << ": " << error->message;
  return value;
}

struct StatesCase {
  const char* words;
  uint64_t expected;
};

TEST(AtspiReplies, StateSetsJoinTheirFirstTwoWords) {
  const StatesCase cases[] = {
      {"@au []", 0},
      {"[5]", 5},
      {"[1, 2]", 1 | (uint64_t{2} << 32)},
      // A word beyond the two AT-SPI defines is ignored.
      {"[1, 2, 4]", 1 | (uint64_t{2} << 32)},
  };
  for (const StatesCase& each : cases) {
    EXPECT_EQ(statesFrom(parsed("au", each.words).get()), each.expected) << each.words;
  }
}

TEST(AtspiReplies, InterfaceListsKeepTheInterfacesUsed) {
  EXPECT_EQ(interfacesFrom(parsed("as", "@as []").get()), 0u);
  EXPECT_EQ(interfacesFrom(parsed("as", "['org.a11y.atspi.Accessible', 'org.a11y.atspi.Component', "
                                        "'org.a11y.atspi.Text']")
                               .get()),
            atspi_interface::component | atspi_interface::text);
  EXPECT_EQ(interfacesFrom(parsed("as", "['org.a11y.atspi.Action', 'org.example.Unknown', 'org.a11y.atspi.Value']")
                               .get()),
            atspi_interface::action | atspi_interface::value);
}

TEST(AtspiReplies, ReferencesKeepTheirOrderAndNullObjects) {
  EXPECT_EQ(refFrom(parsed("(so)", "(':1.5', '/org/a11y/atspi/accessible/root')").get()),
            (AtspiRef{":1.5", "/org/a11y/atspi/accessible/root"}));
  EXPECT_TRUE(refsFrom(parsed("a(so)", "@a(so) []").get()).empty());
  const std::vector<AtspiRef> expected{{":1.7", "/org/a11y/atspi/accessible/12"},
                                       {"", "/org/a11y/atspi/null"},
                                       {":1.7", "/org/a11y/atspi/accessible/3"}};
  EXPECT_EQ(refsFrom(parsed("a(so)", "[(':1.7', '/org/a11y/atspi/accessible/12'), ('', '/org/a11y/atspi/null'), "
                                     "(':1.7', '/org/a11y/atspi/accessible/3')]")
                         .get()),
            expected);
}

}  // namespace
}  // namespace quorl
