#include "platform/linux/workspace/toolkit_switches.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace quorl {
namespace {

struct SwitchCase {
  const char* label;
  const char* executable;
  const char* mappedFiles;
  const char* mentions;  // "" when no switch is named
};

class ToolkitSwitches : public testing::TestWithParam<SwitchCase> {};

TEST_P(ToolkitSwitches, NameTheSwitchOfTheToolkit) {
  const std::optional<std::string> advice = accessibilitySwitchFor(GetParam().executable, GetParam().mappedFiles);
  if (*GetParam().mentions == '\0') {
    EXPECT_EQ(advice, std::nullopt);
  } else {
    ASSERT_TRUE(advice);
    EXPECT_NE(advice->find(GetParam().mentions), std::string::npos) << *advice;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToolkitSwitches,
    testing::Values(
        // A Python program on PyQt5: the interpreter is the executable, the library tells.
        SwitchCase{"qt5", "/usr/bin/python3.11",
                   "7f0 r-xp 00000000 08:01 12 /usr/lib/x86_64-linux-gnu/libQt5Gui.so.5.15.8\n",
                   "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"},
        SwitchCase{"qt6", "/usr/bin/app", "7f0 r-xp 0 08:01 12 /usr/lib/libQt6Gui.so.6\n",
                   "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"},
        SwitchCase{"chromium", "/usr/lib/chromium/chromium", "", "--force-renderer-accessibility"},
        SwitchCase{"chrome", "/opt/google/chrome/chrome", "", "--force-renderer-accessibility"},
        SwitchCase{"gtk", "/usr/bin/mousepad", "7f0 r-xp 0 08:01 12 /usr/lib/libgtk-3.so.0\n", ""},
        SwitchCase{"xterm", "/usr/bin/xterm", "", ""},
        SwitchCase{"nameOnlyLooksAlike", "/usr/bin/chromium-notes", "", ""}),
    [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.label); });

TEST(ToolkitSwitches, ThisProcessNeedsNoneAndAGoneProcessSaysNothing) {
  EXPECT_EQ(accessibilitySwitchOf(getpid()), std::nullopt);
  EXPECT_EQ(accessibilitySwitchOf(-1), std::nullopt);
}

}  // namespace
}  // namespace quorl
