#include "platform/x11/app_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl {
namespace {

InstalledEntry entry(std::string id, std::optional<std::string> startupWMClass = std::nullopt) {
  DesktopEntry desktop;
  desktop.type = "Application";
  desktop.name = "Name of " + id;
  desktop.startupWMClass = std::move(startupWMClass);
  return {id, "/apps/" + id, desktop};
}

const std::vector<InstalledEntry> entries = {
    entry("gtk3-widget-factory.desktop"),
    entry("org.gnome.TextEditor.desktop"),
    entry("code.desktop", "Code"),
    entry("firefox-esr.desktop", "firefox-esr"),
    entry("firefox.desktop"),
};

struct IdentityCase {
  const char* label;
  std::optional<std::string> applicationId;
  std::string wmInstance;
  std::string wmClass;
  std::optional<std::string> bundleId;
};

class BundleIds : public testing::TestWithParam<IdentityCase> {};

TEST_P(BundleIds, FollowTheMapping) {
  XWindow window;
  window.applicationId = GetParam().applicationId;
  window.wmInstance = GetParam().wmInstance;
  window.wmClass = GetParam().wmClass;
  EXPECT_EQ(windowBundleId(window, entries), GetParam().bundleId);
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
        IdentityCase{"nothingKnown", std::nullopt, "", "", std::nullopt}),
    [](const testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.label); });

TEST(AppIdentity, AccessibleNameFindsTheEntryLikeAnInstance) {
  ASSERT_NE(entryOfAccessibleName("gtk3-widget-factory", entries), nullptr);
  EXPECT_EQ(entryOfAccessibleName("gtk3-widget-factory", entries)->id, "gtk3-widget-factory.desktop");
  EXPECT_EQ(entryOfAccessibleName("unknown", entries), nullptr);
  EXPECT_EQ(entryOfAccessibleName("", entries), nullptr);
}

}  // namespace
}  // namespace quorl
