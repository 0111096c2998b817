#include "platform/linux/accessibility/atspi_accessibility.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "../fixtures/no_running_applications.h"
#include "../fixtures/programs.h"
#include "accessibility/ax_reader.h"
#include "accessibility/outline.h"
#include "atspi_support.h"
#include "protocol/cancellation.h"

namespace quorl {
namespace {

constexpr OutlineCaps caps{.maxDepth = 60, .maxNodes = 20000, .maxChars = 1000000};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every node of a snapshot in pre-order.
void collect(const AXNode& node, std::vector<const AXNode*>& list) {
  list.push_back(&node);
  for (const AXNode& child : node.children) collect(child, list);
}

const AXNode* findNode(const AXNode& root, std::function<bool(const AXNode&)> match) {
  std::vector<const AXNode*> list;
  collect(root, list);
  for (const AXNode* node : list) {
    if (match(*node)) return node;
  }
  return nullptr;
}

class AtspiFixtureApp : public testing::Test {
 protected:
  static void SetUpTestSuite() { app_ = std::make_unique<LaunchedApp>(fixtureApp()); }
  static void TearDownTestSuite() { app_.reset(); }

  void SetUp() override {
    window_ = atspi_.window(app_->pid());
    ASSERT_TRUE(window_) << "the fixture's window is not on the accessibility bus";
  }

  static std::unique_ptr<LaunchedApp> app_;
  AtspiFixture atspi_;
  Element window_;
};

std::unique_ptr<LaunchedApp> AtspiFixtureApp::app_;

TEST_F(AtspiFixtureApp, ReadsTheWindowInTheAXVocabulary) {
  EXPECT_EQ(atspi_.text(window_, "AXRole"), "AXWindow");
  EXPECT_EQ(atspi_.text(window_, "AXTitle"), "Quorl Fixture");

  Element name = atspi_.find(window_, "AXTextField", "Name");
  ASSERT_TRUE(name);
  EXPECT_EQ(atspi_.text(name, "AXPlaceholderValue"), "Your name");
  EXPECT_FALSE(atspi_.get(name, "AXValue")) << "an empty field has no value";
  EXPECT_EQ(atspi_.get(name, "AXEnabled"), AXValue(true));

  Element box = atspi_.find(window_, "AXCheckBox", "Remember me");
  ASSERT_TRUE(box);
  EXPECT_EQ(atspi_.get(box, "AXValue"), AXValue(0.0));
  EXPECT_FALSE(atspi_.get(box, "AXSubrole"));
  EXPECT_FALSE(atspi_.get(box, "AXExpanded")) << "only expandable elements say whether they are expanded";

  Element status = atspi_.find(window_, "AXStaticText", "Ready");
  ASSERT_TRUE(status);
  EXPECT_EQ(atspi_.text(status, "AXValue"), "Ready");

  std::optional<AXValue> parent = atspi_.get(box, "AXParent");
  ASSERT_TRUE(parent && std::holds_alternative<Element>(*parent));
  EXPECT_EQ(atspi_.text(std::get<Element>(*parent), "AXRole"), "AXGroup");

  std::optional<AXValue> position = atspi_.get(box, "AXPosition");
  std::optional<AXValue> size = atspi_.get(box, "AXSize");
  ASSERT_TRUE(position && size);
  EXPECT_GT(std::get<Size>(*size).width, 0);
  EXPECT_GT(std::get<Size>(*size).height, 0);
}

TEST_F(AtspiFixtureApp, AnswersTheApplicationAndItsWindows) {
  Element application = atspi_.accessibility.applicationElement(app_->pid());
  ASSERT_TRUE(application);
  EXPECT_EQ(atspi_.text(application, "AXRole"), "AXApplication");
  EXPECT_EQ(atspi_.accessibility.pid(application), app_->pid());
  EXPECT_EQ(atspi_.accessibility.pid(window_), app_->pid());
  std::optional<AXValue> windows = atspi_.get(application, "AXWindows");
  ASSERT_TRUE(windows);
  EXPECT_EQ(std::get<std::vector<Element>>(*windows), std::vector<Element>{window_});
  EXPECT_EQ(atspi_.get(window_, "AXParent"), AXValue(application));

  bool listed = false;
  for (const auto& [pid, name] : atspi_.accessibility.applications()) listed = listed || pid == app_->pid();
  EXPECT_TRUE(listed);

  EXPECT_TRUE(atspi_.accessibility.setAttribute(application, "AXFrontmost", true));
  EXPECT_EQ(atspi_.broughtToFront, std::vector<int32_t>{app_->pid()});
  EXPECT_FALSE(atspi_.accessibility.applicationElement(999999)) << "no such process on the bus";
}

TEST_F(AtspiFixtureApp, NeverReadsThePasswordFieldsText) {
  BusMonitor monitor;
  Element password = atspi_.find(window_, "AXTextField", "Password");
  ASSERT_TRUE(password);
  EXPECT_EQ(atspi_.text(password, "AXSubrole"), "AXSecureTextField");
  EXPECT_FALSE(atspi_.get(password, "AXValue"));

  // The whole window through the reader, both ways, holds the password's text nowhere.
  NoRunningApplications workspace;
  for (bool fast : {true, false}) {
    PlainWalk plain(atspi_.accessibility);
    Accessibility& port = fast ? static_cast<Accessibility&>(atspi_.accessibility) : plain;
    AXReader reader(port, workspace);
    AXNode tree = reader.tree(window_, caps, Cancellation());
    const AXNode* field = findNode(tree, [](const AXNode& node) { return node.subrole == "AXSecureTextField"; });
    ASSERT_TRUE(field);
    EXPECT_FALSE(field->value);
    EXPECT_FALSE(findNode(tree, [](const AXNode& node) {
      for (const auto& text : {node.title, node.description, node.value, node.placeholder}) {
        if (text && text->find("hunter2") != std::string::npos) return true;
      }
      return false;
    }));
  }
  // No message on the bus carried it, nor GTK's masked form of it (seven invisible characters,
  // U+25CF, U+2022 or '*' by the font): no call that answers the field's text was made.
  std::string traffic = monitor.stop();
  EXPECT_NE(traffic.find("member=GetText"), std::string::npos) << "the monitor saw the other fields' text calls";
  EXPECT_NE(traffic.find("string \"Ready\""), std::string::npos);
  for (const char* secret : {"hunter2", "\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF",
                             "\u2022\u2022\u2022\u2022\u2022\u2022\u2022", "\"*******\""}) {
    EXPECT_EQ(traffic.find(secret), std::string::npos) << secret;
  }
}

TEST_F(AtspiFixtureApp, ShowsOnlyTheVisibleRowsOfALongTable) {
  NoRunningApplications workspace;
  AXReader reader(atspi_.accessibility, workspace);
  AXNode tree = reader.tree(window_, caps, Cancellation());
  const AXNode* table = findNode(tree, [](const AXNode& node) { return node.role == "AXTable"; });
  ASSERT_TRUE(table);
  ASSERT_GT(table->children.size(), 5u);
  EXPECT_LT(table->children.size(), 100u);
  EXPECT_EQ(table->children.front().role, "AXCell");
  EXPECT_EQ(table->children.front().title, "Row 1");
}

TEST_F(AtspiFixtureApp, ShowsTheRowsScrolledIntoView) {
  NoRunningApplications workspace;
  AXReader reader(atspi_.accessibility, workspace);
  auto table = [&](const AXNode& tree) {
    return findNode(tree, [](const AXNode& node) { return node.role == "AXTable"; });
  };
  const AXNode beforeTree = reader.tree(window_, caps, Cancellation());
  const AXNode* before = table(beforeTree);
  ASSERT_TRUE(before && !before->children.empty());
  // Wheel clicks over the table's first row (xdotool: button 5 scrolls down).
  std::optional<AXValue> position = atspi_.get(atspi_.find(window_, "AXStaticText", "Ready"), "AXPosition");
  ASSERT_TRUE(position);
  const Point ready = std::get<Point>(*position);
  ASSERT_EQ(runProgram({"xdotool", "mousemove", std::to_string(static_cast<int>(ready.x) + 20),
                        std::to_string(static_cast<int>(ready.y) + 60), "click", "--repeat", "40", "5"}),
            0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  PlainWalk plain(atspi_.accessibility);
  AXReader plainReader(plain, workspace);
  AXNode fastTree = reader.tree(window_, caps, Cancellation());
  AXNode walkedTree = plainReader.tree(window_, caps, Cancellation());
  const AXNode* after = table(fastTree);
  ASSERT_TRUE(after && after->children.size() > 5);
  EXPECT_NE(after->children.front().title, "Row 1") << "the table scrolled";
  // Consecutive rows, as on screen.
  int first = std::stoi(after->children.front().title->substr(4));
  for (size_t i = 0; i < after->children.size(); ++i) {
    EXPECT_EQ(after->children[i].title, "Row " + std::to_string(first + static_cast<int>(i)));
  }
  EXPECT_EQ(fastTree, walkedTree);
}

TEST_F(AtspiFixtureApp, PressesFocusesAndHitTests) {
  Element button = atspi_.find(window_, "AXButton", "Press me");
  ASSERT_TRUE(button);
  EXPECT_TRUE(atspi_.accessibility.performAction(button, "AXPress"));
  Element pressed;
  for (int attempt = 0; attempt < 50 && !pressed; ++attempt) {
    pressed = atspi_.find(window_, "AXStaticText", "Pressed 1");
    if (!pressed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(pressed) << "the press reached the button's handler";
  EXPECT_FALSE(atspi_.accessibility.performAction(button, "AXBogus"));

  Element name = atspi_.find(window_, "AXTextField", "Name");
  ASSERT_TRUE(name);
  EXPECT_TRUE(atspi_.accessibility.setAttribute(name, "AXFocused", true));
  bool focused = false;
  for (int attempt = 0; attempt < 50 && !focused; ++attempt) {
    focused = atspi_.get(name, "AXFocused") == AXValue(true);
    if (!focused) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(focused);
  Element application = atspi_.accessibility.applicationElement(app_->pid());
  EXPECT_EQ(atspi_.get(application, "AXFocusedUIElement"), AXValue(name));
  EXPECT_EQ(atspi_.get(application, "AXFocusedWindow"), AXValue(window_));
  EXPECT_EQ(atspi_.get(atspi_.accessibility.systemWide(), "AXFocusedUIElement"), AXValue(name));

  std::optional<AXValue> position = atspi_.get(button, "AXPosition");
  std::optional<AXValue> size = atspi_.get(button, "AXSize");
  ASSERT_TRUE(position && size);
  Point centre{std::get<Point>(*position).x + std::get<Size>(*size).width / 2,
               std::get<Point>(*position).y + std::get<Size>(*size).height / 2};
  Element systemWide = atspi_.accessibility.systemWide();
  Element hit = atspi_.accessibility.elementAt(systemWide, static_cast<float>(centre.x), static_cast<float>(centre.y));
  EXPECT_EQ(hit, button) << "hit " << atspi_.text(hit, "AXRole") << " " << atspi_.text(hit, "AXTitle");
  EXPECT_EQ(atspi_.accessibility.elementAt(application, static_cast<float>(centre.x), static_cast<float>(centre.y)),
            button);
  EXPECT_FALSE(atspi_.accessibility.elementAt(systemWide, 5000, 5000)) << "no window there";
}

// The tree read fast from the application's cache is the tree a plain walk reads.
void expectFastReadEqualsWalk(Accessibility& accessibility, const Element& window) {
  NoRunningApplications workspace;
  PlainWalk plain(accessibility);
  AXNode fast = AXReader(accessibility, workspace).tree(window, caps, Cancellation());
  AXNode walked = AXReader(plain, workspace).tree(window, caps, Cancellation());
  EXPECT_EQ(renderOutline(fast, "", caps).text, renderOutline(walked, "", caps).text);
  EXPECT_EQ(fast, walked);
}

TEST_F(AtspiFixtureApp, AFastReadEqualsAPlainWalk) { expectFastReadEqualsWalk(atspi_.accessibility, window_); }

TEST_F(AtspiFixtureApp, AFrozenApplicationCostsOneTimeOut) {
  LaunchedApp other(fixtureApp());
  Element otherWindow = atspi_.window(other.pid());
  ASSERT_TRUE(otherWindow);
  NoRunningApplications workspace;
  AXReader reader(atspi_.accessibility, workspace);

  ASSERT_EQ(kill(other.pid(), SIGSTOP), 0);
  auto start = std::chrono::steady_clock::now();
  AXNode tree = reader.tree(otherWindow, caps, Cancellation());
  double frozenRead = secondsSince(start);
  EXPECT_TRUE(tree.children.empty());
  // The time-out is 1.5 s: a read that waited for it twice would take 3 s or more.
  EXPECT_LT(frozenRead, 3.0) << "the read of a frozen application waits once";

  // Once it has timed out, it is only probed briefly: a whole read, window included, costs less
  // than one more time-out.
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(reader.window(other.pid()));
  EXPECT_TRUE(reader.tree(otherWindow, caps, Cancellation()).children.empty());
  EXPECT_FALSE(atspi_.get(otherWindow, "AXTitle"));
  double probedRead = secondsSince(start);
  EXPECT_LT(probedRead, 1.5);

  // Other applications answer as before, the frozen one again once it runs.
  EXPECT_EQ(atspi_.text(window_, "AXTitle"), "Quorl Fixture");
  ASSERT_EQ(kill(other.pid(), SIGCONT), 0);
  EXPECT_EQ(atspi_.text(otherWindow, "AXTitle"), "Quorl Fixture");
}

TEST_F(AtspiFixtureApp, AKilledApplicationReadsAbsentAtOnce) {
  auto other = std::make_unique<LaunchedApp>(fixtureApp());
  Element otherWindow = atspi_.window(other->pid());
  ASSERT_TRUE(otherWindow);
  Element box = atspi_.find(otherWindow, "AXCheckBox", "Remember me");
  ASSERT_TRUE(box);
  other.reset();

  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(atspi_.get(box, "AXRole"));
  NoRunningApplications workspace;
  AXReader reader(atspi_.accessibility, workspace);
  EXPECT_TRUE(reader.tree(otherWindow, caps, Cancellation()).children.empty());
  EXPECT_LT(secondsSince(start), 1.5) << "a gone application is not waited for";
  EXPECT_EQ(atspi_.text(window_, "AXTitle"), "Quorl Fixture");
}

// The session's org.a11y.Status IsEnabled switch.
bool accessibilityEnabled() {
  const GObjectPtr<GDBusConnection> session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!session) return false;
  const GVariantPtr reply(g_dbus_connection_call_sync(
      session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr, nullptr));
  if (!reply) return false;
  const GVariantPtr value = childValue(reply.get(), 0);
  const GVariantPtr enabled(g_variant_get_variant(value.get()));
  return g_variant_get_boolean(enabled.get());
}

// An application lists every element in one reply, and GTK 3 first makes those it had not made
// yet: 0.3 to 0.9 s for this window of 4000, 2 to 5 s for one of 12 600, longer than one call's
// time-out. The read then gave up on the application and showed the window alone. Here a
// time-out of 0.2 s makes this window such an application.
TEST(AtspiAccessibility, AReadWaitsForAnApplicationToListItsWholeCache) {
  LaunchedApp app(fixtureApp({"--grid", "3800"}));
  AtspiFixture atspi;
  Element window = atspi.window(app.pid());
  ASSERT_TRUE(window);
  atspi.accessibility.setMessagingTimeout(atspi.accessibility.applicationElement(app.pid()), 0.2);
  NoRunningApplications workspace;
  AXReader reader(atspi.accessibility, workspace);
  const AXNode tree = reader.tree(window, caps, Cancellation());
  for (const char* title : {"Button 1", "Button 85"}) {
    EXPECT_TRUE(findNode(tree, [&](const AXNode& node) { return node.role == "AXButton" && node.title == title; }))
        << title;
  }
}

TEST(AtspiAccessibility, IsTrustedWhenTheAccessibilityBusAnswers) {
  AtspiFixture atspi;
  EXPECT_TRUE(atspi.accessibility.isTrusted());
  EXPECT_TRUE(atspi.accessibility.requestTrust());
  EXPECT_TRUE(accessibilityEnabled()) << "asking for trust turns the session's accessibility switch on";
  EXPECT_EQ(atspi.text(atspi.accessibility.systemWide(), "AXRole"), "AXSystemWide");
}

class WidgetFactory : public testing::Test {
 protected:
  static void SetUpTestSuite() { app_ = std::make_unique<LaunchedApp>(std::vector<std::string>{"gtk3-widget-factory"}); }
  static void TearDownTestSuite() { app_.reset(); }
  static std::unique_ptr<LaunchedApp> app_;
  AtspiFixture atspi_;
};

std::unique_ptr<LaunchedApp> WidgetFactory::app_;

TEST_F(WidgetFactory, ReadsRolesNamesStatesAndValues) {
  Element window = atspi_.window(app_->pid());
  ASSERT_TRUE(window);
  NoRunningApplications workspace;
  AXReader reader(atspi_.accessibility, workspace);
  AXNode tree = reader.tree(window, caps, Cancellation());
  auto has = [&](std::function<bool(const AXNode&)> match) { return findNode(tree, match) != nullptr; };

  EXPECT_EQ(tree.role, "AXWindow");
  EXPECT_TRUE(has([](const AXNode& n) { return n.role == "AXCheckBox" && n.title == "checkbutton" && n.value; }));
  EXPECT_TRUE(has([](const AXNode& n) { return n.role == "AXCheckBox" && n.subrole == "AXToggle" && n.value == "1"; }));
  EXPECT_TRUE(has([](const AXNode& n) { return n.role == "AXRadioButton" && n.title == "radiobutton"; }));
  EXPECT_TRUE(has([](const AXNode& n) { return n.role == "AXRadioButton" && n.subrole == "AXTabButton" && n.selected; }));
  EXPECT_TRUE(has([](const AXNode& n) { return n.role == "AXTabGroup"; }));
  EXPECT_TRUE(has([](const AXNode& n) { return n.role == "AXSlider" && n.value; }));
  EXPECT_TRUE(has([](const AXNode& n) { return n.role == "AXComboBox"; }));
  EXPECT_TRUE(has([](const AXNode& n) { return n.role == "AXPopUpButton" && n.title == "Left"; }));
  EXPECT_TRUE(has([](const AXNode& n) { return n.role == "AXTextField" && n.placeholder == "Click icon to change mode"; }));
  EXPECT_TRUE(has([](const AXNode& n) { return n.role == "AXTextArea" && n.value; }));
  // The disabled buttons on screen are check boxes and toggles (the disabled push buttons are in
  // closed popovers, which are not read).
  EXPECT_TRUE(has([](const AXNode& n) { return n.role == "AXCheckBox" && n.title == "checkbutton" && !n.enabled; }));
  EXPECT_TRUE(has([](const AXNode& n) { return n.role == "AXProgressIndicator"; }));
  EXPECT_TRUE(has([](const AXNode& n) { return n.role == "AXOutline" || n.role == "AXTable"; }));
  EXPECT_TRUE(has([](const AXNode& n) { return n.role == "AXCell"; }));

  Outline outline = renderOutline(tree, "Widget Factory", caps);
  EXPECT_NE(outline.text.find("checkbox \"checkbutton\""), std::string::npos) << outline.text;
}

TEST_F(WidgetFactory, ReadsAMenuOnlyWhileItIsOpen) {
  Element window = atspi_.window(app_->pid());
  ASSERT_TRUE(window);
  NoRunningApplications workspace;
  AXReader reader(atspi_.accessibility, workspace);
  auto menuItems = [&] {
    AXNode tree = reader.tree(window, caps, Cancellation());
    return findNode(tree, [](const AXNode& n) { return n.role == "AXMenu"; }) != nullptr ||
           findNode(tree, [](const AXNode& n) { return n.role == "AXMenuItem" && n.title == "Middle"; }) != nullptr;
  };
  // Closed, the combo boxes' menus sit at x = -2147483648 and are not showing.
  EXPECT_FALSE(menuItems()) << "a closed menu is not read";

  Element combo = atspi_.find(window, "AXPopUpButton", "Left");
  ASSERT_TRUE(combo);
  ASSERT_TRUE(atspi_.accessibility.performAction(combo, "AXPress"));
  bool open = false;
  for (int attempt = 0; attempt < 50 && !open; ++attempt) {
    open = menuItems();
    if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(open) << "the open menu is read";
  EXPECT_EQ(runProgram({"xdotool", "key", "Escape"}), 0);
  // The next test reads the window twice and compares: the menu is closed before it starts.
  for (int attempt = 0; attempt < 50 && open; ++attempt) {
    open = menuItems();
    if (open) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(open) << "the menu closed again";
}

TEST_F(WidgetFactory, AFastReadEqualsAPlainWalk) {
  Element window = atspi_.window(app_->pid());
  ASSERT_TRUE(window);
  expectFastReadEqualsWalk(atspi_.accessibility, window);
}

}  // namespace
}  // namespace quorl
