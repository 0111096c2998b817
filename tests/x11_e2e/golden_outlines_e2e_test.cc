// The outline and the text reading of the GTK fixture windows on the private desktop session, as
// the binary answers them, against the golden files beside the fixtures (tests/fixtures/golden.h).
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
  };
  for (const GoldenWindow& window : windows) {
    SCOPED_TRACE(window.golden);
    LaunchedApp app(window.command);
    Desktop desktop;
    expectGolden(window.golden + ".outline.txt", desktop.outlineWith(window.bundleId, window.shown));
    const JSON text = desktop.result("read", Desktop::allowing(window.bundleId, JSON::object({{"mode", "text"}})));
    expectGolden(window.golden + ".text.txt", *text.find("text")->asString());
  }
}

}  // namespace
}  // namespace quorl
