#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace quorl {
namespace {

class SimAccessibilityTest : public ::testing::Test {
 protected:
  std::unique_ptr<SimDesktop> sim = formDesktop();
  Accessibility& ax = *sim;

  std::optional<AXValue> read(const std::string& id, std::string_view name) { return ax.attribute(sim->element(id), name); }
  Element at(double x, double y) { return ax.elementAt(ax.systemWide(), static_cast<float>(x), static_cast<float>(y)); }
};

TEST_F(SimAccessibilityTest, AnswersTheAttributesOfTheScene) {
  EXPECT_EQ(text(read("save", "AXRole")), "AXButton");
  EXPECT_EQ(text(read("save", "AXTitle")), "Save");
  EXPECT_EQ(flag(read("save", "AXEnabled")), true);
  EXPECT_EQ(flag(read("archive", "AXEnabled")), false);
  EXPECT_EQ(read("save", "AXPosition"), AXValue(Point{780, 700}));
  EXPECT_EQ(read("save", "AXSize"), AXValue(Size{100, 32}));
  EXPECT_EQ(text(read("share", "AXDescription")), "Share");
  EXPECT_FALSE(read("share", "AXTitle").has_value());
  EXPECT_EQ(text(read("email", "AXPlaceholderValue")), "you@example.com");
  EXPECT_EQ(text(read("email", "AXValue")), "");
  EXPECT_EQ(number(read("sync", "AXValue")), 1);
  EXPECT_EQ(flag(read("tab-all", "AXSelected")), true);
  EXPECT_FALSE(read("save", "AXNoSuchAttribute").has_value());
  EXPECT_EQ(text(read("notes-window", "AXTitle")), "Shopping list");
  EXPECT_EQ(text(read("notes-window", "AXSubrole")), "AXStandardWindow");
}

TEST_F(SimAccessibilityTest, APasswordReadsAsBulletsOnly) {
  EXPECT_EQ(text(read("password", "AXValue")), "\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
}

TEST_F(SimAccessibilityTest, ParentsLeadUpToTheApplication) {
  Element parent = elementValue(read("name", "AXParent"));
  EXPECT_EQ(parent, sim->element("form"));
  Element window = elementValue(ax.attribute(parent, "AXParent"));
  EXPECT_EQ(window, sim->element("notes-window"));
  Element app = elementValue(ax.attribute(window, "AXParent"));
  EXPECT_EQ(app, ax.applicationElement(501));
  EXPECT_EQ(text(ax.attribute(app, "AXRole")), "AXApplication");
  EXPECT_FALSE(ax.attribute(app, "AXParent").has_value());
}

TEST_F(SimAccessibilityTest, TablesShowOnlyTheRowsInsideTheirFrame) {
  auto rows = std::get<std::vector<Element>>(*read("items", "AXVisibleRows"));
  auto children = std::get<std::vector<Element>>(*read("items", "AXChildren"));
  EXPECT_EQ(children.size(), 6u);
  ASSERT_EQ(rows.size(), 5u);  // the sixth row lies below the visible area
  EXPECT_EQ(rows[0], sim->element("row-apples"));
}

TEST_F(SimAccessibilityTest, ApplicationElementsNameTheirWindows) {
  Element mail = ax.applicationElement(502);
  EXPECT_EQ(elementValue(ax.attribute(mail, "AXFocusedWindow")), sim->element("inbox"));
  EXPECT_EQ(elementValue(ax.attribute(mail, "AXMainWindow")), sim->element("inbox"));
  auto windows = std::get<std::vector<Element>>(*ax.attribute(mail, "AXWindows"));
  EXPECT_EQ(windows.size(), 2u);  // the inbox and the draft that is off screen
  EXPECT_EQ(flag(ax.attribute(mail, "AXFrontmost")), false);
  // A process that is no application makes an element that answers nothing.
  EXPECT_FALSE(ax.attribute(ax.applicationElement(4242), "AXRole").has_value());
}

TEST_F(SimAccessibilityTest, FocusIsTheFrontApplicationsFocusedElement) {
  EXPECT_EQ(elementValue(ax.attribute(ax.systemWide(), "AXFocusedUIElement")), sim->element("name"));
  EXPECT_EQ(flag(read("name", "AXFocused")), true);
  EXPECT_TRUE(ax.setAttribute(sim->element("email"), "AXFocused", true));
  EXPECT_EQ(elementValue(ax.attribute(ax.systemWide(), "AXFocusedUIElement")), sim->element("email"));
  EXPECT_EQ(flag(read("name", "AXFocused")), false);
  // Elements that do not take the focus refuse it.
  EXPECT_FALSE(ax.setAttribute(sim->element("archive"), "AXFocused", true));
  EXPECT_FALSE(ax.setAttribute(sim->element("toolbar"), "AXFocused", true));
  EXPECT_FALSE(ax.setAttribute(sim->element("email"), "AXFocused", std::string("yes")));
  EXPECT_EQ(sim->log().back(), "set AXFocused \"yes\" on AXTextField #email: failed");
}

TEST_F(SimAccessibilityTest, FrontmostBringsTheApplicationForward) {
  EXPECT_TRUE(ax.setAttribute(ax.applicationElement(502), "AXFrontmost", true));
  EXPECT_EQ(sim->frontApplication()->bundleId, "com.example.Mail");
  EXPECT_EQ(sim->windows()[1].title, "Inbox");  // behind the Dock only
  // Focus now comes from Mail, which has none.
  EXPECT_FALSE(ax.attribute(ax.systemWide(), "AXFocusedUIElement").has_value());
}

TEST_F(SimAccessibilityTest, HitTestFindsTheDeepestElementOfTheFrontWindow) {
  EXPECT_EQ(at(830, 716), sim->element("save"));
  EXPECT_EQ(at(320, 90), sim->element("share-icon"));
  // Mail's "Mailboxes" button lies under the Notes window: Notes answers there.
  Element covering = at(785, 195);
  EXPECT_EQ(covering, sim->element("form"));
  EXPECT_EQ(ax.pid(covering), 501);
  EXPECT_EQ(at(1500, 300), sim->element("messages"));
  EXPECT_EQ(ax.pid(at(1500, 300)), 502);
  EXPECT_TRUE(at(1300, 870).empty());  // beside the Dock, over no window
  EXPECT_EQ(text(ax.attribute(at(330, 850), "AXTitle")), "Notes");  // a Dock item, on its higher layer
  // Asked of one application, the hit test sees through the others' windows.
  EXPECT_EQ(ax.elementAt(ax.applicationElement(502), 785, 195), sim->element("mailboxes"));
}

TEST_F(SimAccessibilityTest, AVanishedElementKeepsItsIdentityButAnswersNothing) {
  Element save = sim->element("save");
  Element copy = save;
  sim->removeElement("save");
  EXPECT_EQ(save, copy);
  EXPECT_FALSE(ax.attribute(save, "AXRole").has_value());
  EXPECT_FALSE(ax.performAction(save, "AXPress"));
  EXPECT_EQ(ax.pid(save), 501);  // the process id is known without asking the application
  EXPECT_TRUE(sim->element("save").empty());
  EXPECT_EQ(std::get<std::vector<Element>>(*ax.attribute(sim->element("notes-window"), "AXChildren")).size(), 7u);
}

TEST_F(SimAccessibilityTest, ASilentApplicationTimesOutEveryCall) {
  Element inbox = sim->element("inbox");
  ax.setMessagingTimeout(ax.systemWide(), 1.5);
  sim->silence("com.example.Mail");
  double before = sim->now();
  EXPECT_FALSE(ax.attribute(inbox, "AXRole").has_value());
  EXPECT_DOUBLE_EQ(sim->now() - before, 1.5);
  EXPECT_TRUE(at(1500, 300).empty());
  EXPECT_FALSE(ax.setAttribute(ax.applicationElement(502), "AXFrontmost", true));
  ax.setMessagingTimeout(ax.applicationElement(502), 0.25);
  before = sim->now();
  EXPECT_FALSE(ax.performAction(inbox, "AXRaise"));
  EXPECT_DOUBLE_EQ(sim->now() - before, 0.25);
  // Other applications still answer at once.
  EXPECT_EQ(text(read("save", "AXRole")), "AXButton");
}

TEST_F(SimAccessibilityTest, ActionsAreRecorded) {
  EXPECT_TRUE(ax.performAction(sim->element("remember"), "AXScrollToVisible"));
  EXPECT_TRUE(ax.performAction(sim->element("remember"), "AXPress"));
  EXPECT_EQ(number(read("remember", "AXValue")), 1);
  EXPECT_FALSE(ax.performAction(sim->element("archive"), "AXPress"));
  EXPECT_FALSE(ax.performAction(sim->element("save"), "AXFly"));
  EXPECT_EQ(sim->log(), (std::vector<std::string>{
                            "action AXScrollToVisible on AXCheckBox \"Remember me\": ok",
                            "action AXPress on AXCheckBox \"Remember me\": ok",
                            "toggle AXCheckBox \"Remember me\" to 1",
                            "action AXPress on AXButton \"Archive\": failed",
                            "action AXFly on AXButton \"Save\": failed",
                        }));
}

TEST_F(SimAccessibilityTest, TreeReadsAreBracketed) {
  {
    TreeReadScope scope(ax, sim->element("notes-window"));
    read("save", "AXRole");
  }
  EXPECT_EQ(sim->log(), (std::vector<std::string>{"tree read begins at AXWindow \"Shopping list\"", "tree read ends"}));
}

TEST_F(SimAccessibilityTest, TrustFollowsTheSceneAndItsGrant) {
  Scene scene = Scene::parse(JSON::parse(R"({"permissions": {"accessibility": false, "grantOnRequest": true}})"));
  SimDesktop untrusted(std::move(scene), ClockMode::fake);
  EXPECT_FALSE(untrusted.isTrusted());
  EXPECT_TRUE(untrusted.requestTrust());
  EXPECT_TRUE(untrusted.isTrusted());
  EXPECT_EQ(untrusted.log(), std::vector<std::string>{"request accessibility: granted"});
}

}  // namespace
}  // namespace quorl
