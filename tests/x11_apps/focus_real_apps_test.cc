// The keyboard focus of real applications through the binary: their password fields take no
// text and no key, whatever toolkit draws them; typing by ref puts exactly the text into the
// field; inspect_focused names what has the focus; and GTK 4 windows, whose toolkit answers
// positions relative to the window, are clicked where their elements are wherever they stand.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <stdexcept>
#include <utility>
#include <string>
#include <thread>

#include "real_apps.h"
#include "text/unicode_text.h"

namespace quorl {
namespace {

JSON with(JSON params, const std::string& key, JSON value) {
  params.set(key, std::move(value));
  return params;
}

// The toolkit's role name (pyatspi's) of a one-line text field.
std::string textFieldRole(RealApp app) {
  return app == RealApp::firefox || app == RealApp::chromium ? "entry" : "text";
}

std::vector<RealAppSetup> formApps() {
  std::vector<RealAppSetup> apps;
  for (RealApp app : {RealApp::firefox, RealApp::chromium, RealApp::qt, RealApp::qt6, RealApp::gtk4}) {
    apps.push_back(setupOf(app));
  }
  return apps;
}

std::string caseName(const ::testing::TestParamInfo<RealAppSetup>& info) { return info.param.label; }

// An application with a form (Name, Password holding "hunter2", Press me) in front, read.
class FormApp : public ::testing::TestWithParam<RealAppSetup> {
 protected:
  void SetUp() override {
    bringToFront(desktop, setup);
    outline = desktop.outlineWith(setup.bundleId, setup.readyText, 120);
  }
  JSON allowed(JSON params = JSON::object()) { return Desktop::allowing(setup.bundleId, std::move(params)); }
  // The ref and the name of the first field of the kind; GTK 4 (4.8) names a field by its label
  // twice ("Name Name") when the label is also its mnemonic label.
  std::pair<int64_t, std::string> field(const std::string& kind, const std::string& label) {
    const std::regex line("\\s*- " + kind + " \"(" + label + "[^\"]*)\" \\[ref=(\\d+)\\].*");
    std::smatch match;
    for (size_t start = 0; start < outline.size();) {
      size_t end = std::min(outline.find('\n', start), outline.size());
      const std::string text = outline.substr(start, end - start);
      if (std::regex_match(text, match, line)) return {std::stoll(match[2]), match[1]};
      start = end + 1;
    }
    throw std::runtime_error("no " + kind + " " + label + " in\n" + outline);
  }
  std::string count(const std::string& role, const std::string& name) { return characterCount(app, role, name); }

  const RealAppSetup& setup = GetParam();
  const LaunchedApp& app = RealApps::shared().start(setup.app);
  Desktop desktop;
  std::string outline;
};

TEST_P(FormApp, TypingByRefPutsExactlyTheTextInAndInspectFocusedNamesTheField) {
  const auto [name, fieldName] = field("text field", "Name");
  const std::string role = textFieldRole(setup.app);
  const int before = std::stoi(count(role, fieldName));
  const JSON typed = desktop.result("type", allowed(with(with(JSON::object(), "ref", name), "text", "Zoë 42")));
  EXPECT_EQ(typed.write(), R"({"chars":6})");
  EXPECT_EQ(count(role, fieldName), std::to_string(before + 6));

  const JSON focused = desktop.result("inspect_focused");
  EXPECT_EQ(focused.find("textField")->write(), "true") << focused.write();
  EXPECT_EQ(focused.find("secure")->write(), "false") << focused.write();
  EXPECT_EQ(*focused.find("app")->find("bundleId")->asString(), setup.bundleId);
  EXPECT_EQ(focusedElement(app).write(), JSON::object({{"name", fieldName}, {"role", role}}).write());
}

TEST_P(FormApp, TextTheLayoutLacksArrivesExactly) {
  // Each needs keys bound for characters the US layout lacks, some while the keys of the one
  // before are still bound (Qt 5 and 6 lost whole strings there).
  const auto [name, fieldName] = field("text field", "Name");
  const std::string role = textFieldRole(setup.app);
  desktop.result("click", allowed(with(JSON::object(), "ref", name)));
  for (const std::string text : {"мир", "東京✓", "Ωmega", "ß∂ƒ ok", "naïve", "мир"}) {
    const std::string before = textOf(app, role, fieldName);
    const JSON typed = desktop.result("type", allowed(with(JSON::object(), "text", text)));
    EXPECT_EQ(typed.write(), JSON::object({{"chars", static_cast<int64_t>(graphemeCount(text))}}).write()) << text;
    // A browser's page takes the keys from its window a moment later.
    std::string after = textOf(app, role, fieldName);
    for (int attempt = 0; attempt < 30 && after != before + text; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      after = textOf(app, role, fieldName);
    }
    EXPECT_EQ(after, before + text) << text;
  }
}

TEST_P(FormApp, ThePasswordFieldTakesNoTextAndNoKey) {
  const auto [password, passwordName] = field("password field", "Password");
  const JSON byRef = desktop.ask("type", allowed(with(with(JSON::object(), "ref", password), "text", "leak")));
  EXPECT_EQ(errorOf(byRef), "refused/secure_field") << byRef.write();

  // With the field focused by a click, as a person would.
  desktop.result("click", allowed(with(JSON::object(), "ref", password)));
  JSON focused;
  for (int attempt = 0; attempt < 40; ++attempt) {
    focused = desktop.result("inspect_focused");
    if (focused.find("secure")->write() == "true") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(focused.find("secure")->write(), "true") << focused.write();
  EXPECT_EQ(*focused.find("app")->find("bundleId")->asString(), setup.bundleId);
  EXPECT_EQ(errorOf(desktop.ask("type", allowed(with(JSON::object(), "text", "leak")))), "refused/secure_field");
  EXPECT_EQ(errorOf(desktop.ask("key", allowed(with(JSON::object(), "key", "a")))), "refused/secure_field");
  EXPECT_EQ(count("password text", passwordName), "7");  // still "hunter2"
}

INSTANTIATE_TEST_SUITE_P(RealApps, FormApp, ::testing::ValuesIn(formApps()), caseName);

TEST(Writer, TypingGoesIntoTheFocusedParagraphAndInspectFocusedFindsIt) {
  const RealAppSetup& setup = setupOf(RealApp::writer);
  RealApps::shared().start(setup.app);
  Desktop desktop;
  bringToFront(desktop, setup);
  // Writer titles its window before it has loaded the document and put the cursor in it.
  desktop.outlineWith(setup.bundleId, "First paragraph of the document", 120);
  const JSON focused = desktop.result("inspect_focused");
  EXPECT_EQ(*focused.find("app")->find("bundleId")->asString(), setup.bundleId) << focused.write();
  EXPECT_EQ(focused.find("secure")->write(), "false");
  EXPECT_EQ(desktop.result("type", Desktop::allowing(setup.bundleId, JSON::object({{"text", "Typed. "}}))).write(),
            R"({"chars":7})");
  EXPECT_NE(desktop.outline(setup.bundleId).find("Typed. "), std::string::npos);
}

// Right after Writer is brought to the front from behind another window, a click on a toolbar
// switch by ref toggles it. LibreOffice 7.4 on GTK 3 places everything it draws itself (the "root
// pane": its toolbars, document and status bar) as though its native menu bar were not there, 25
// px above the GTK panel holding it: the centre of the switch's frame as it says it would be on
// the menu bar.
TEST(Writer, AClickByRefRightAfterActivatingTogglesTheSwitch) {
  const RealAppSetup& setup = setupOf(RealApp::writer);
  RealApps::shared().start(setup.app);
  RealApps::shared().start(RealApp::xterm);
  Desktop desktop;
  desktop.result("activate", JSON::object({{"bundleId", setupOf(RealApp::xterm).bundleId}}));
  bringToFront(desktop, setup);
  const std::string before = desktop.outlineWith(setup.bundleId, "Formatting Marks", 120);
  const std::regex unchecked(R"(\s*- switch "Formatting Marks" \[ref=\d+\] \(unchecked(, focused)?\))");
  ASSERT_TRUE(std::regex_search(before, unchecked)) << before;
  const int64_t marks = refOf(before, R"(\s*- switch "Formatting Marks" \[ref=\d+\].*)");
  const JSON click = desktop.ask("click", Desktop::allowing(setup.bundleId, JSON::object({{"ref", marks}})));
  ASSERT_EQ(errorOf(click), "ok") << click.write();
  const std::string after = desktop.outlineWith(setup.bundleId, "Formatting Marks", 120);
  EXPECT_TRUE(std::regex_search(after, std::regex(R"(\s*- switch "Formatting Marks" \[ref=\d+\] \(checked(, focused)?\))")))
      << after;
  // Back as the other tests expect it.
  const int64_t again = refOf(after, R"(\s*- switch "Formatting Marks" \[ref=\d+\].*)");
  desktop.ask("click", Desktop::allowing(setup.bundleId, JSON::object({{"ref", again}})));
}

TEST(Gtk4, AClickByRefLandsWhereverTheWindowStands) {
  const RealAppSetup& setup = setupOf(RealApp::gtk4);
  const LaunchedApp& app = RealApps::shared().start(setup.app);
  Desktop desktop;
  for (const auto& [x, y] : {std::pair{40, 60}, std::pair{520, 180}}) {
    const std::string position = std::to_string(x) + "," + std::to_string(y);
    const MovedWindow moved(app, x, y);
    bringToFront(desktop, setup);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string before = desktop.outlineWith(setup.bundleId, "Press me", 120);
    const int64_t press = refOf(before, R"(\s*- button "Press me" \[ref=\d+\].*)");
    const JSON clicked = desktop.ask("click", Desktop::allowing(setup.bundleId, JSON::object({{"ref", press}})));
    EXPECT_EQ(errorOf(clicked), "ok") << position << ": " << clicked.write();
    // The window's own label says it took the press.
    std::string after;
    for (int attempt = 0; attempt < 20; ++attempt) {
      after = desktop.outline(setup.bundleId);
      if (after != before) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(after, before) << position << ": the press did not reach the button";
    EXPECT_NE(after.find("Pressed"), std::string::npos) << after;
  }
}

// A libadwaita window draws its own title bar and a border around what its extents measure, away
// from the screen's origin: each click by ref presses the button it names (the display shows its
// symbol), and the answer names that button.
TEST(Adwaita, AClickByRefPressesTheButtonItNames) {
  const RealAppSetup& setup = setupOf(RealApp::adwaita);
  const LaunchedApp& app = RealApps::shared().start(setup.app);
  Desktop desktop;
  const MovedWindow moved(app, 430, 170);
  bringToFront(desktop, setup);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string outline = desktop.outlineWith(setup.bundleId, setup.readyText, 120);
  const std::regex display(R"re(- text "([0-9+=]+)")re");
  std::smatch shown;
  ASSERT_TRUE(std::regex_search(outline, shown, display)) << outline;
  std::string expected = shown[1];
  for (const std::string symbol : {"7", "+", "9", "="}) {
    const int64_t button = refOf(outline, "\\s*- button \"[" + symbol + "]\" \\[ref=\\d+\\].*");
    const JSON clicked = desktop.ask("click", Desktop::allowing(setup.bundleId, JSON::object({{"ref", button}})));
    ASSERT_EQ(errorOf(clicked), "ok") << symbol << ": " << clicked.write();
    EXPECT_EQ(*clicked.find("result")->find("name")->asString(), symbol) << clicked.write();
    expected += symbol;
    outline = desktop.outlineWith(setup.bundleId, "text \"" + expected + "\"", 40);
    ASSERT_NE(outline.find("text \"" + expected + "\""), std::string::npos) << symbol << " did not land:\n" << outline;
  }
}

}  // namespace
}  // namespace quorl
