// What a read of a real application hands up: its content, the text of its documents included,
// and nothing a person cannot see (closed menus, a hidden menu bar, rows scrolled away), also
// after scrolling in a process that read the window before; and a click by ref lands on the
// element it names, also where the toolkit answers a point query with a container (a GTK 3
// notebook, an open menu, a Qt editable combo box).

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "real_apps.h"

namespace quorl {
namespace {

struct VisibleCase {
  RealApp app;
  // Outline lines, or parts of them, the read must show.
  std::vector<std::string> shown;
  // Texts no line may hold: elements a person cannot see.
  std::vector<std::string> hidden;
  // Texts that must be on exactly one line (a menu bar listed once).
  std::vector<std::string> once;
  // Texts text mode must read exactly once: a control's name, not again from a label around it or
  // inside it.
  std::vector<std::string> readOnce{};
};

const std::vector<std::string> formControls{"Remember me", "Press me"};

const VisibleCase visibleCases[] = {
    {RealApp::firefox,
     {"text \"Intro paragraph with bold words and a link to the rows.\"", "text \"Closing paragraph before the list.\"",
      "button \"Press me\"", "Row 1\""},
     // The menu bar Firefox keeps hidden, its closed menus, the rows below the window's edge.
     {"menu \"File\"", "menu item", "Row 300"},
     {},
     formControls},
    {RealApp::chromium,
     {"Intro paragraph with bold words and a link to the rows.", "Closing paragraph before the list.",
      "button \"Press me\"", "Row 1"},
     {"Row 300"},
     {},
     formControls},
    // Writer's document body manages its descendants; its menus are closed.
    {RealApp::writer,
     {"text \"First paragraph of the document, written by the test.\"", "text \"Last paragraph.\""},
     {"menu item"},
     {"menu \"File\""}},
    {RealApp::qt, {"button \"Press me\"", "row \"Row 1\""}, {"menu item \"Open\"", "Row 300"}, {}, formControls},
    {RealApp::gtk4, {"button \"Press me\""}, {"Row 300"}, {}, formControls},
    {RealApp::mousepad, {"menu \"Edit\"", "text area"}, {"menu item"}, {}},
};

std::string caseName(const testing::TestParamInfo<VisibleCase>& info) { return setupOf(info.param.app).label; }

size_t linesWith(const std::string& outline, const std::string& text) {
  size_t count = 0;
  for (size_t at = outline.find(text); at != std::string::npos; at = outline.find(text, at + text.size())) ++count;
  return count;
}

// Scrolls a browser's page back to its top: earlier tests leave it where typing put it, and what
// is scrolled away is not read.
void scrollToTop(Desktop& desktop, const RealAppSetup& setup) {
  if (setup.app != RealApp::firefox && setup.app != RealApp::chromium) return;
  // "- row", not "row", which "Chromium Web Browser" holds before the page is read.
  const std::string outline = desktop.outlineWith(setup.bundleId, "- row", 120);
  const int64_t row = refOf(outline, R"(\s*- row.*\[ref=\d+\].*)");
  desktop.ask("scroll",
              Desktop::allowing(setup.bundleId, JSON::object({{"ref", row}, {"direction", "up"}, {"amount", 50}})));
}

class VisibleContent : public testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleContent, TheReadShowsWhatAPersonSeesAndNothingElse) {
  const VisibleCase& c = GetParam();
  const RealAppSetup& setup = setupOf(c.app);
  RealApps::shared().start(c.app);
  Desktop desktop;
  bringToFront(desktop, setup);
  scrollToTop(desktop, setup);
  const std::string outline = desktop.outlineWith(setup.bundleId, c.shown.front(), 120);
  for (const std::string& text : c.shown) EXPECT_NE(outline.find(text), std::string::npos) << text << "\n" << outline;
  for (const std::string& text : c.hidden) EXPECT_EQ(outline.find(text), std::string::npos) << text << "\n" << outline;
  for (const std::string& text : c.once) EXPECT_EQ(linesWith(outline, text), 1u) << text << "\n" << outline;

  // Text mode reads the same content, with no object replacement character in it.
  const JSON text = desktop.result("read", Desktop::allowing(setup.bundleId, JSON::object({{"mode", "text"}})));
  const std::string reading = *text.find("text")->asString();
  EXPECT_EQ(reading.find("\xEF\xBF\xBC"), std::string::npos) << reading;
  for (const std::string& hidden : c.hidden) EXPECT_EQ(reading.find(hidden), std::string::npos) << reading;
  for (const std::string& piece : c.readOnce) EXPECT_EQ(linesWith(reading, piece), 1u) << piece << "\n" << reading;
}

INSTANTIATE_TEST_SUITE_P(RealApps, VisibleContent, testing::ValuesIn(visibleCases), caseName);

// The ref of the row in the middle of those the outline lists: the first one may be cut by the
// list's edge.
int64_t middleRow(const std::string& outline) {
  static const std::regex row(R"(\n\s*- row.*\[ref=(\d+)\])");
  std::vector<int64_t> refs;
  for (auto match = std::sregex_iterator(outline.begin(), outline.end(), row); match != std::sregex_iterator(); ++match) {
    refs.push_back(std::stoll((*match)[1]));
  }
  if (refs.empty()) throw std::runtime_error("no row with a ref in\n" + outline);
  return refs[refs.size() / 2];
}

// Reads until the outline meets `shows`: an application paints a scroll before it says where its
// elements are now.
void outlineWhere(Desktop& desktop, const std::string& bundleId, const std::function<bool(const std::string&)>& shows) {
  std::string latest;
  for (int attempt = 0; attempt < 40; ++attempt) {
    latest = desktop.outline(bundleId);
    if (shows(latest)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ADD_FAILURE() << "no read showed it:\n" << latest;
}

struct ScrollCase {
  RealApp app;
  // How a person scrolls there: ctrl+end and ctrl+home on a page, after a click on a row put the
  // keyboard in it (Firefox tells nothing when they scroll); the wheel over a list, down and up.
  bool byKeys;
};

class ReadsFollowScrolling : public testing::TestWithParam<ScrollCase> {};

// Scrolling moves what is on screen without the application having to tell: a process that read
// the window before reads what is there now, after scrolling away from the top and back.
TEST_P(ReadsFollowScrolling, AReadAfterScrollingShowsTheRowsNowOnScreen) {
  const RealAppSetup& setup = setupOf(GetParam().app);
  RealApps::shared().start(setup.app);
  Desktop desktop;
  bringToFront(desktop, setup);
  scrollToTop(desktop, setup);
  desktop.outlineWith(setup.bundleId, "Row 1\"", 120);
  // As an agent does, a ref the application cannot find at its place yet (Firefox answers point
  // queries on a page it has just laid out with nothing) is read again and tried again.
  const auto atMiddleRow = [&](const std::string& command, JSON params) {
    JSON answer;
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
      params.set("ref", middleRow(desktop.outline(setup.bundleId)));
      answer = desktop.ask(command, Desktop::allowing(setup.bundleId, params));
      if (errorOf(answer) == "ok") break;
    }
    EXPECT_EQ(errorOf(answer), "ok") << command << ": " << answer.write();
  };
  const auto press = [&](const char* key) {
    const JSON answer = desktop.ask("key", Desktop::allowing(setup.bundleId, JSON::object({{"key", key}})));
    EXPECT_EQ(errorOf(answer), "ok") << key << ": " << answer.write();
  };

  if (GetParam().byKeys) {
    atMiddleRow("click", JSON::object());
    desktop.outline(setup.bundleId);
    press("ctrl+end");
    outlineWhere(desktop, setup.bundleId, [](const std::string& outline) {
      return outline.find("Row 300\"") != std::string::npos && outline.find("Row 1\"") == std::string::npos;
    });
    press("ctrl+home");
  } else {
    atMiddleRow("scroll", JSON::object({{"direction", "down"}, {"amount", 10}}));
    outlineWhere(desktop, setup.bundleId, [](const std::string& outline) {
      return outline.find("Row 1\"") == std::string::npos && std::regex_search(outline, std::regex(R"re(Row \d+")re"));
    });
    atMiddleRow("scroll", JSON::object({{"direction", "up"}, {"amount", 10}}));
  }
  outlineWhere(desktop, setup.bundleId, [](const std::string& outline) {
    return outline.find("Row 1\"") != std::string::npos && outline.find("Row 300\"") == std::string::npos;
  });
}

// Not GTK 4 yet: a scroll by ref there is refused as covered by another application's window
// whenever its window is away from the screen's origin.
const ScrollCase scrollCases[] = {{RealApp::firefox, true}, {RealApp::chromium, true}, {RealApp::qt, false}};

INSTANTIATE_TEST_SUITE_P(RealApps, ReadsFollowScrolling, testing::ValuesIn(scrollCases),
                         [](const testing::TestParamInfo<ScrollCase>& info) { return setupOf(info.param.app).label; });

// The number in the status line "Pressed N" ("Ready" is 0).
int presses(const std::string& outline) {
  std::smatch match;
  if (std::regex_search(outline, match, std::regex(R"(Pressed (\d+))"))) return std::stoi(match[1]);
  return 0;
}

class PressByRef : public testing::TestWithParam<RealAppSetup> {};

TEST_P(PressByRef, AClickOnTheButtonsRefPressesIt) {
  const RealAppSetup& setup = GetParam();
  RealApps::shared().start(setup.app);
  Desktop desktop;
  bringToFront(desktop, setup);
  scrollToTop(desktop, setup);
  const std::string before = desktop.outlineWith(setup.bundleId, "Press me", 120);
  const int64_t ref = refOf(before, R"(\s*- button "Press me" \[ref=\d+\].*)");
  const JSON click = desktop.ask("click", Desktop::allowing(setup.bundleId, JSON::object({{"ref", ref}})));
  ASSERT_EQ(errorOf(click), "ok") << click.write();
  desktop.outlineWith(setup.bundleId, "Pressed " + std::to_string(presses(before) + 1));
}

std::vector<RealAppSetup> pressableApps() {
  std::vector<RealAppSetup> apps;
  for (RealApp app : {RealApp::firefox, RealApp::chromium, RealApp::qt}) apps.push_back(setupOf(app));
  return apps;
}

INSTANTIATE_TEST_SUITE_P(RealApps, PressByRef, testing::ValuesIn(pressableApps()),
                         [](const testing::TestParamInfo<RealAppSetup>& info) { return info.param.label; });

TEST(QtEditableComboBox, AClickOnItsLineEditsRefFocusesIt) {
  const RealAppSetup& setup = setupOf(RealApp::qt);
  RealApps::shared().start(setup.app);
  Desktop desktop;
  bringToFront(desktop, setup);
  const std::string outline = desktop.outlineWith(setup.bundleId, "combo box", 120);
  // Qt answers a point query on the combo box with the combo box, not the line edit inside it.
  const int64_t ref = refOf(outline, R"(\s+- text field \[ref=\d+\].*)");
  const JSON click = desktop.ask("click", Desktop::allowing(setup.bundleId, JSON::object({{"ref", ref}})));
  ASSERT_EQ(errorOf(click), "ok") << click.write();
  const std::string after = desktop.outlineWith(setup.bundleId, "combo box", 120);
  EXPECT_TRUE(std::regex_search(after, std::regex(R"(\s+- text field \[ref=\d+\] \(focused\))"))) << after;
}

// Mousepad's menus open in windows the accessibility tree does not show, and its preferences are
// a notebook, whose tab list GTK 3 answers point queries with.
TEST(Mousepad, ClicksByRefInAnOpenMenuAndANotebookPage) {
  const RealAppSetup& setup = setupOf(RealApp::mousepad);
  RealApps::shared().start(setup.app);
  Desktop desktop;
  bringToFront(desktop, setup);
  // The preferences dialog is read under the id of the process's window class.
  const auto allowing = [](JSON params = JSON::object()) {
    params.set("allowedBundleIds", JSON::array({"org.xfce.mousepad", "Mousepad"}));
    return params;
  };
  auto read = [&](const std::string& text) {
    for (int attempt = 0; attempt < 40; ++attempt) {
      const JSON response = desktop.ask("read", allowing());
      const JSON* result = response.find("result");
      const std::string outline = result ? *result->find("outline")->asString() : "";
      if (outline.find(text) != std::string::npos) return outline;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    throw std::runtime_error("no read showed " + text);
  };
  auto click = [&](const std::string& outline, const std::string& line) {
    const JSON response = desktop.ask("click", allowing(JSON::object({{"ref", refOf(outline, line)}})));
    EXPECT_EQ(errorOf(response), "ok") << line << ": " << response.write() << "\n" << outline;
  };

  click(read("menu \"Edit\""), R"(- menu "Edit" \[ref=\d+\].*)");
  click(read("Preferences"), R"(\s+- menu item "Preferences\.\.\." \[ref=\d+\].*)");
  const std::string dialog = read("tab \"View\"");
  EXPECT_EQ(dialog.find("menu item"), std::string::npos) << "the menu closed:\n" << dialog;
  click(dialog, R"(\s+- checkbox "Show line numbers" \[ref=\d+\] \(unchecked.*)");
  const std::string after = read("checkbox \"Show line numbers\"");
  EXPECT_TRUE(std::regex_search(after, std::regex(R"(checkbox "Show line numbers" \[ref=\d+\] \(checked)"))) << after;
  desktop.ask("key", allowing(JSON::object({{"key", "escape"}})));
}

}  // namespace
}  // namespace quorl
