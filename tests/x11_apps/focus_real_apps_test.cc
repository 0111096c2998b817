// The keyboard focus of real applications through the binary: their password fields take no
// text and no key, whatever toolkit draws them; typing by ref puts exactly the text into the
// field; inspect_focused names what has the focus; and a GTK 4 window, whose toolkit answers
// positions relative to the window, is clicked where its elements are wherever it stands.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "real_apps.h"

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

std::vector<RealAppSpec> formApps() {
  std::vector<RealAppSpec> apps;
  for (RealApp app : {RealApp::firefox, RealApp::chromium, RealApp::qt, RealApp::gtk4}) apps.push_back(specOf(app));
  return apps;
}

std::string caseName(const ::testing::TestParamInfo<RealAppSpec>& info) { return info.param.label; }

// An application with a form (Name, Password holding "hunter2", Press me) in front, read.
class FormApp : public ::testing::TestWithParam<RealAppSpec> {
 protected:
  void SetUp() override {
    bringToFront(desktop, spec);
    outline = desktop.outlineWith(spec.bundleId, spec.readyText, 120);
  }
  JSON allowed(JSON params = JSON::object()) { return Desktop::allowing(spec.bundleId, std::move(params)); }
  int64_t ref(const std::string& pattern) { return refOf(outline, pattern); }
  std::string count(const std::string& role, const std::string& name) { return characterCount(app, role, name); }

  const RealAppSpec& spec = GetParam();
  const LaunchedApp& app = RealApps::shared().start(spec.app);
  Desktop desktop;
  std::string outline;
};

TEST_P(FormApp, ThePasswordFieldTakesNoTextAndNoKey) {
  const int64_t password = ref(R"(\s*- password field "Password" \[ref=\d+\].*)");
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
  EXPECT_EQ(*focused.find("app")->find("bundleId")->asString(), spec.bundleId);
  EXPECT_EQ(errorOf(desktop.ask("type", allowed(with(JSON::object(), "text", "leak")))), "refused/secure_field");
  EXPECT_EQ(errorOf(desktop.ask("key", allowed(with(JSON::object(), "key", "a")))), "refused/secure_field");
  EXPECT_EQ(count("password text", "Password"), "7");  // still "hunter2"
}

TEST_P(FormApp, TypingByRefPutsExactlyTheTextInAndInspectFocusedNamesTheField) {
  const int64_t name = ref(R"(\s*- text field "Name" \[ref=\d+\].*)");
  const std::string role = textFieldRole(spec.app);
  const int before = std::stoi(count(role, "Name"));
  const JSON typed = desktop.result("type", allowed(with(with(JSON::object(), "ref", name), "text", "Zoë 42")));
  EXPECT_EQ(typed.write(), R"({"chars":6})");
  EXPECT_EQ(count(role, "Name"), std::to_string(before + 6));

  const JSON focused = desktop.result("inspect_focused");
  EXPECT_EQ(focused.find("textField")->write(), "true") << focused.write();
  EXPECT_EQ(focused.find("secure")->write(), "false") << focused.write();
  EXPECT_EQ(*focused.find("app")->find("bundleId")->asString(), spec.bundleId);
  EXPECT_EQ(focusedElement(app).write(), JSON::object({{"name", "Name"}, {"role", role}}).write());
}

INSTANTIATE_TEST_SUITE_P(RealApps, FormApp, ::testing::ValuesIn(formApps()), caseName);

TEST(Writer, TypingGoesIntoTheFocusedParagraphAndInspectFocusedFindsIt) {
  const RealAppSpec& spec = specOf(RealApp::writer);
  const LaunchedApp& app = RealApps::shared().start(spec.app);
  Desktop desktop;
  bringToFront(desktop, spec);
  desktop.outlineWith(spec.bundleId, spec.readyText, 120);
  const JSON focused = desktop.result("inspect_focused");
  EXPECT_EQ(*focused.find("app")->find("bundleId")->asString(), spec.bundleId) << focused.write();
  EXPECT_EQ(focused.find("secure")->write(), "false");
  EXPECT_EQ(*focusedElement(app).find("role")->asString(), "paragraph");
  EXPECT_EQ(desktop.result("type", Desktop::allowing(spec.bundleId, JSON::object({{"text", "Typed. "}}))).write(),
            R"({"chars":7})");
  EXPECT_NE(desktop.outline(spec.bundleId).find("Typed. "), std::string::npos);
}

TEST(Gtk4, AClickByRefLandsWhereverTheWindowStands) {
  const RealAppSpec& spec = specOf(RealApp::gtk4);
  const LaunchedApp& app = RealApps::shared().start(spec.app);
  Desktop desktop;
  for (const auto& [x, y] : {std::pair{40, 60}, std::pair{520, 180}}) {
    const std::string position = std::to_string(x) + "," + std::to_string(y);
    const std::vector<std::string> move{"xdotool", "windowmove", std::to_string(app.window().id), std::to_string(x),
                                        std::to_string(y)};
    ASSERT_EQ(runProgram(move), 0);
    bringToFront(desktop, spec);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string before = desktop.outline(spec.bundleId);
    const int64_t press = refOf(before, R"(\s*- button "Press me" \[ref=\d+\].*)");
    const JSON clicked = desktop.ask("click", Desktop::allowing(spec.bundleId, JSON::object({{"ref", press}})));
    EXPECT_EQ(errorOf(clicked), "ok") << position << ": " << clicked.write();
    // The window's own label says it took the press.
    std::string after;
    for (int attempt = 0; attempt < 20; ++attempt) {
      after = desktop.outline(spec.bundleId);
      if (after != before) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(after, before) << position << ": the press did not reach the button";
    EXPECT_NE(after.find("Pressed"), std::string::npos) << after;
  }
}

}  // namespace
}  // namespace quorl
