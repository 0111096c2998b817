#include "platform/linux/workspace/desktop_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl {
namespace {

struct ExecCase {
  const char* label;
  std::string exec;
  std::vector<std::string> arguments;
};

class ExecSplitting : public testing::TestWithParam<ExecCase> {};

TEST_P(ExecSplitting, GivesTheArgumentVector) {
  EXPECT_EQ(execArguments(GetParam().exec), GetParam().arguments) << GetParam().exec;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExecSplitting,
    testing::Values(
        ExecCase{"plain", "gtk3-widget-factory", {"gtk3-widget-factory"}},
        ExecCase{"blanks", "  foo   --bar\tbaz  ", {"foo", "--bar", "baz"}},
        ExecCase{"fileCodesGo", "foo %U", {"foo"}},
        ExecCase{"everyCodeGoes", "foo %f %F %u %U %i %c %k %d %D %n %N %v %m bar", {"foo", "bar"}},
        ExecCase{"codeInsideAnArgument", "foo --file=%f", {"foo", "--file="}},
        ExecCase{"percentLiteral", "foo 100%% %%u", {"foo", "100%", "%u"}},
        ExecCase{"quotedSpaces", "\"/opt/My App/run\" \"a b\"", {"/opt/My App/run", "a b"}},
        ExecCase{"quotedEscapes", R"(foo "say \"hi\" \$HOME \`x\` \\ \n")", {"foo", R"(say "hi" $HOME `x` \ \n)"}},
        ExecCase{"emptyQuotedArgumentStays", "foo \"\" bar", {"foo", "", "bar"}},
        ExecCase{"quotedFieldCodeGoes", "foo \"%u\"", {"foo"}},
        ExecCase{"reservedCharactersAreNotShell", "foo \"a;b|c>d\" $HOME", {"foo", "a;b|c>d", "$HOME"}},
        ExecCase{"quotePartOfAWord", "env FOO=\"a b\" app", {"env", "FOO=a b", "app"}},
        ExecCase{"singleQuotesAsAShell", "sh -c 'echo \"x\" $1'", {"sh", "-c", "echo \"x\" $1"}},
        ExecCase{"backslashOutsideQuotes", R"(foo a\ b)", {"foo", "a b"}}),
    [](const testing::TestParamInfo<ExecCase>& info) { return std::string(info.param.label); });

struct MalformedCase {
  const char* label;
  std::string exec;
  std::string message;
};

class MalformedExec : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedExec, FailsWithAClearMessage) {
  try {
    execArguments(GetParam().exec);
    FAIL() << "no error for " << GetParam().exec;
  } catch (const DesktopEntryError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedExec,
    testing::Values(MalformedCase{"empty", "", "the Exec line names no program"},
                    MalformedCase{"onlyFieldCodes", "%U %f", "the Exec line names no program"},
                    MalformedCase{"unterminatedDouble", "foo \"bar", "the Exec line has an unterminated quote"},
                    MalformedCase{"escapedCloseIsNoClose", R"(foo "bar\")", "the Exec line has an unterminated quote"},
                    MalformedCase{"unterminatedSingle", "foo 'bar", "the Exec line has an unterminated quote"},
                    MalformedCase{"unknownCode", "foo %x", "the Exec line has an unknown field code %x"},
                    MalformedCase{"lonePercent", "foo 50%", "the Exec line ends in a lone %"},
                    MalformedCase{"loneBackslash", "foo \\", "the Exec line ends in a lone backslash"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.label); });

TEST(DesktopEntryParsing, ReadsTheDesktopEntryGroup) {
  const std::optional<DesktopEntry> entry = parseDesktopEntry(
      "# a comment\n"
      "[Desktop Entry]\r\n"
      "Name = Widget Factory\n"
      "Name[de]=Widget-Fabrik\n"
      "Exec=foo \"a\\\\\\\\b\"\\s%U\n"
      "Icon=gtk3-widget-factory\n"
      "StartupWMClass=Gtk3-widget-factory\n"
      "TryExec=foo\n"
      "Path=/tmp\n"
      "Type=Application\n"
      "NoDisplay=true\n"
      "Terminal=false\n"
      "Name=Second Name\n"
      "\n"
      "[Desktop Action new]\n"
      "Exec=other\n"
      "Hidden=true\n");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "Widget Factory");
  EXPECT_EQ(entry->type, "Application");
  // The string escapes come first ("\\\\" → "\\", "\s" → " "), then the Exec quoting ("\\" → "\").
  EXPECT_EQ(entry->exec, "foo \"a\\\\b\" %U");
  EXPECT_EQ(execArguments(*entry->exec), (std::vector<std::string>{"foo", "a\\b"}));
  EXPECT_EQ(entry->icon, "gtk3-widget-factory");
  EXPECT_EQ(entry->startupWMClass, "Gtk3-widget-factory");
  EXPECT_EQ(entry->tryExec, "foo");
  EXPECT_EQ(entry->path, "/tmp");
  EXPECT_TRUE(entry->noDisplay);
  EXPECT_FALSE(entry->terminal);
  EXPECT_FALSE(entry->hidden);
}

TEST(DesktopEntryParsing, TextWithoutTheGroupIsNoEntry) {
  EXPECT_FALSE(parseDesktopEntry("Name=Foo\nExec=foo\n"));
  EXPECT_FALSE(parseDesktopEntry("[Desktop Action x]\nExec=foo\n"));
  EXPECT_FALSE(parseDesktopEntry(""));
}

TEST(DesktopEntryParsing, FirstOfARepeatedGroupCounts) {
  const auto entry = parseDesktopEntry("[Desktop Entry]\nName=One\n[Desktop Entry]\nName=Two\nHidden=true\n");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "One");
  EXPECT_FALSE(entry->hidden);
}

struct FoldersCase {
  const char* label;
  const char* dataHome;
  const char* dataDirs;
  const char* home;
  std::vector<std::string> folders;
};

class DataFolders : public testing::TestWithParam<FoldersCase> {};

TEST_P(DataFolders, FollowTheBaseDirectoryRules) {
  EXPECT_EQ(dataFolders(GetParam().dataHome, GetParam().dataDirs, GetParam().home), GetParam().folders);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataFolders,
    testing::Values(
        FoldersCase{"defaults", nullptr, nullptr, "/home/ann", {"/home/ann/.local/share", "/usr/local/share", "/usr/share"}},
        FoldersCase{"emptyIsUnset", "", "", "/home/ann", {"/home/ann/.local/share", "/usr/local/share", "/usr/share"}},
        FoldersCase{"set", "/data", "/a/:/b", "/home/ann", {"/data", "/a", "/b"}},
        FoldersCase{"relativeIgnored", "rel", "x:/b::y", "/home/ann", {"/b"}},
        FoldersCase{"noHome", nullptr, "/b", nullptr, {"/b"}},
        FoldersCase{"repeatsOnce", "/b", "/b:/c:/c/", nullptr, {"/b", "/c"}}),
    [](const testing::TestParamInfo<FoldersCase>& info) { return std::string(info.param.label); });

TEST(DesktopFileIds, SubfolderSeparatorsBecomeDashes) {
  EXPECT_EQ(desktopFileId("/usr/share/applications", "/usr/share/applications/foo.desktop"), "foo.desktop");
  EXPECT_EQ(desktopFileId("/usr/share/applications/", "/usr/share/applications/kde/x/foo.desktop"),
            "kde-x-foo.desktop");
  EXPECT_EQ(desktopFileId("/usr/share/applications", "/usr/share/applications2/foo.desktop"), std::nullopt);
  EXPECT_EQ(desktopFileId("/usr/share/applications", "/usr/share/applications"), std::nullopt);
  EXPECT_EQ(bundleIdOfEntry("org.gtk.WidgetFactory.desktop"), "org.gtk.WidgetFactory");
}

}  // namespace
}  // namespace quorl
