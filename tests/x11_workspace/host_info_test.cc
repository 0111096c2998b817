#include "platform/linux/workspace/host_info.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

TEST(HostInfo, ReadsShellStyleAssignments) {
  const auto variables = parseAssignments(
      "# comment\n"
      "PRETTY_HOSTNAME=\"Ann's \\\"Laptop\\\" \\$1\"\n"
      "VERSION_ID=22.04\n"
      "  NAME='Debian GNU/Linux'  \n"
      "BROKEN=\"no end\n"
      "not an assignment\n");
  EXPECT_EQ(variables.at("PRETTY_HOSTNAME"), "Ann's \"Laptop\" $1");
  EXPECT_EQ(variables.at("VERSION_ID"), "22.04");
  EXPECT_EQ(variables.at("NAME"), "Debian GNU/Linux");
  EXPECT_FALSE(variables.contains("BROKEN"));
  EXPECT_EQ(variables.size(), 3u);
}

TEST(HostInfo, VersionNumbers) {
  EXPECT_EQ(versionNumbers("12"), (OSVersion{12, 0, 0}));
  EXPECT_EQ(versionNumbers("22.04"), (OSVersion{22, 4, 0}));
  EXPECT_EQ(versionNumbers("6.1.0-18-amd64"), (OSVersion{6, 1, 0}));
  EXPECT_EQ(versionNumbers("1.2.3.4"), (OSVersion{1, 2, 3}));
  EXPECT_EQ(versionNumbers("3.19."), (OSVersion{3, 19, 0}));
  EXPECT_EQ(versionNumbers("rolling"), std::nullopt);
  EXPECT_EQ(versionNumbers(""), std::nullopt);
}

TEST(HostInfo, ThisMachineAnswers) {
  EXPECT_TRUE(linuxHostName());
  EXPECT_GT(linuxOSVersion().major, 0);
}

}  // namespace
}  // namespace quorl
