#include "platform/linux/workspace/app_identity.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quorl {
namespace {

InstalledEntry entry(std::string id, std::optional<std::string> startupWMClass = std::nullopt,
                     std::optional<std::string> exec = std::nullopt, bool terminal = false) {
  DesktopEntry desktop;
  desktop.type = "Application";
  desktop.name = "Name of " + id;
  desktop.startupWMClass = std::move(startupWMClass);
  desktop.exec = std::move(exec);
  desktop.terminal = terminal;
  return {id, "/apps/" + id, desktop};
}

// /bin/sh stands for a program every system has: the Exec rule compares resolved files.
const std::vector<InstalledEntry> entries = {
    entry("gtk3-widget-factory.desktop"),
    entry("org.gnome.TextEditor.desktop"),
    entry("code.desktop", "Code"),
    entry("firefox-esr.desktop", "firefox-esr"),
    entry("firefox.desktop"),
    entry("org.example.Editor.desktop", std::nullopt, "editor %F"),
    entry("shell-in-terminal.desktop", std::nullopt, "/bin/sh", true),
    entry("org.example.Script.desktop", std::nullopt, "/bin/sh /opt/script.sh %U"),
};

struct IdentityCase {
  const char* label;
  std::optional<std::string> applicationId;
  std::string wmInstance;
  std::string wmClass;
  std::optional<std::string> bundleId;
  std::optional<std::string> launchedFrom = std::nullopt;
  std::vector<std::string> commandLine = {};
};

class BundleIds : public testing::TestWithParam<IdentityCase> {};

TEST_P(BundleIds, FollowTheMapping) {
  AppClues clues;
  clues.applicationId = GetParam().applicationId;
  clues.classNames = {GetParam().wmClass, GetParam().wmInstance};
  clues.launchedFrom = GetParam().launchedFrom;
  clues.commandLine = GetParam().commandLine;
  if (!clues.commandLine.empty()) clues.executable = std::filesystem::canonical("/bin/sh").string();
  EXPECT_EQ(bundleIdOf(clues, entries), GetParam().bundleId);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BundleIds,
    testing::Values(
        // GTK 3.24's widget factory: its application id has no entry, its class matches the
        // Debian entry's file name.
        IdentityCase{"classMatchesEntryId", "org.gtk.WidgetFactory", "gtk3-widget-factory", "Gtk3-widget-factory",
                     "gtk3-widget-factory"},
        IdentityCase{"applicationIdMatchesEntryId", "org.gnome.TextEditor", "gnome-text-editor",
                     "Gnome-text-editor", "org.gnome.TextEditor"},
        IdentityCase{"startupWMClassBeforeId", std::nullopt, "firefox-esr", "firefox", "firefox-esr"},
        IdentityCase{"startupWMClassIgnoringCase", std::nullopt, "code", "code", "code"},
        IdentityCase{"instanceMatches", std::nullopt, "gtk3-widget-factory", "SomethingElse", "gtk3-widget-factory"},
        IdentityCase{"noEntryTakesTheApplicationId", "org.example.Tool", "tool", "Tool", "org.example.Tool"},
        IdentityCase{"noEntryNoIdTakesTheClass", std::nullopt, "xterm", "XTerm", "XTerm"},
        IdentityCase{"nothingKnown", std::nullopt, "", "", std::nullopt},
        // A reverse-DNS entry of a program whose window says only WM_CLASS "editor", "Editor".
        IdentityCase{"lastPartOfTheEntryIdMatchesTheClass", std::nullopt, "editor", "Editor", "org.example.Editor"},
        IdentityCase{"launcherRecordByPath", std::nullopt, "tool", "Tool", "firefox", "/apps/firefox.desktop"},
        IdentityCase{"launcherRecordByFileName", std::nullopt, "tool", "Tool", "firefox",
                     "/elsewhere/firefox.desktop"},
        IdentityCase{"applicationIdBeforeTheLauncherRecord", "org.gnome.TextEditor", "tool", "Tool",
                     "org.gnome.TextEditor", "/apps/firefox.desktop"},
        IdentityCase{"launcherRecordBeforeTheClass", std::nullopt, "code", "Code", "firefox",
                     "/apps/firefox.desktop"},
        IdentityCase{"unknownLauncherRecordFallsThrough", std::nullopt, "code", "Code", "code",
                     "/apps/gone.desktop"},
        IdentityCase{"execStartsTheExecutableWithItsArguments", std::nullopt, "runner", "Runner",
                     "org.example.Script", std::nullopt, {"sh", "/opt/script.sh", "a-file"}},
        IdentityCase{"execWithOtherArgumentsIsAnotherProgram", std::nullopt, "other", "Other", "Other",
                     std::nullopt, {"/bin/sh", "/opt/other.sh"}},
        // A terminal entry's program runs in the terminal's window: a shell with a window of its
        // own is not that entry.
        IdentityCase{"terminalEntriesAreNotMatchedByExec", std::nullopt, "shell", "Shell", "Shell", std::nullopt,
                     {"/bin/sh"}}),
    [](const testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.label); });

TEST(AppIdentity, AccessibleNameFindsTheEntryLikeAnInstance) {
  auto byName = [](const std::string& name) {
    AppClues clues;
    clues.classNames = {name};
    return matchingEntry(clues, entries);
  };
  ASSERT_NE(byName("gtk3-widget-factory"), nullptr);
  EXPECT_EQ(byName("gtk3-widget-factory")->id, "gtk3-widget-factory.desktop");
  EXPECT_EQ(byName("unknown"), nullptr);
  EXPECT_EQ(byName(""), nullptr);
}

TEST(AppIdentity, TheCluesOfThisProcessAreItsCommandLineAndExecutable) {
  const AppClues clues = processClues(getpid());
  ASSERT_FALSE(clues.commandLine.empty());
  EXPECT_NE(clues.commandLine.front().find("x11_workspace_tests"), std::string::npos);
  EXPECT_EQ(clues.executable, std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_TRUE(processClues(-1).commandLine.empty());
}

}  // namespace
}  // namespace quorl
