// The outline and the text reading of the GTK fixture windows and of two real GTK windows on the
// private desktop session, as the binary answers them, against the golden files beside the
// fixtures (tests/fixtures/golden.h).
// The session's screen, fonts and theme are the same on every run, so are the rows on screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../fixtures/golden.h"
#include "../fixtures/launched_app.h"
#include "desktop.h"

namespace quorl {
namespace {

struct GoldenWindow {
  std::string golden;  // path of the golden files without ".outline.txt" / ".text.txt"
  std::vector<std::string> command;
  std::string bundleId;
  std::string shown;  // text the outline shows once the accessibility tree has filled in
};

TEST(GoldenOutlines, TheFixtureWindows) {
  const std::string x11 = QUORL_SOURCE_DIR "/tests/fixtures/x11/";
  const GoldenWindow windows[] = {
      {"tests/fixtures/x11/fixture_app", fixtureApp(), fixtureId, "Remember me"},
      {"tests/fixtures/x11/apps/gtk4_app", {"/usr/bin/python3", x11 + "apps/gtk4_app.py"}, "org.quorl.Gtk4", "Press me"},
      // Real applications, whose windows hold what ours do not: GTK 3's table of a tree view with
      // columns and icons, editable combo boxes; GTK 4's list with expanders, labelled buttons.
      {"tests/fixtures/x11/apps/gtk3-widget-factory", {"gtk3-widget-factory"}, factoryId, "Redenbacher"},
      {"tests/fixtures/x11/apps/gtk4-demo", {"gtk4-demo"}, "org.gtk.Demo4", "Primary menu"},
  };
  for (const GoldenWindow& window : windows) {
    SCOPED_TRACE(window.golden);
    LaunchedApp app(window.command);
    Desktop desktop;
    expectGolden(window.golden + ".outline.txt", desktop.settledOutlineWith(window.bundleId, window.shown));
    const JSON text = desktop.result("read", Desktop::allowing(window.bundleId, JSON::object({{"mode", "text"}})));
    expectGolden(window.golden + ".text.txt", *text.find("text")->asString());
  }
}

}  // namespace
}  // namespace quorl
