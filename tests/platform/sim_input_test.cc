#include <gtest/gtest.h>

#include <algorithm>

#include "sim_fixture.h"

namespace quorl {
namespace {

constexpr uint64_t shift = 0x20000;
constexpr uint64_t command = 0x100000;

class SimInputTest : public ::testing::Test {
 protected:
  std::unique_ptr<SimDesktop> sim = formDesktop();

  Point centre(const std::string& id) {
    Element element = sim->element(id);
    Point position = std::get<Point>(*sim->attribute(element, "AXPosition"));
    Size size = std::get<Size>(*sim->attribute(element, "AXSize"));
    return {position.x + size.width / 2, position.y + size.height / 2};
  }
  void press(Point at, Point release) {
    sim->post(MouseEvent{MouseEvent::Type::moved, MouseButton::left, at, 0});
    sim->post(MouseEvent{MouseEvent::Type::down, MouseButton::left, at, 1});
    sim->post(MouseEvent{MouseEvent::Type::up, MouseButton::left, release, 1});
  }
  void click(const std::string& id) { press(centre(id), centre(id)); }
  void key(uint16_t code, uint64_t flags = 0) {
    sim->post(KeyEvent{true, code, flags, std::nullopt});
    sim->post(KeyEvent{false, code, flags, std::nullopt});
  }
  void type(const std::string& text) {
    sim->post(KeyEvent{true, 0, 0, text});
    sim->post(KeyEvent{false, 0, 0, text});
  }
  std::optional<AXValue> read(const std::string& id, std::string_view name) {
    return sim->attribute(sim->element(id), name);
  }
  Element focused() { return elementValue(sim->attribute(sim->systemWide(), "AXFocusedUIElement")); }
  bool logged(const std::string& line) {
    std::vector<std::string> log = sim->log();
    return std::ranges::find(log, line) != log.end();
  }
};

TEST_F(SimInputTest, AClickIsLoggedEventByEvent) {
  click("save");
  EXPECT_EQ(sim->log(), (std::vector<std::string>{"mouse moved 830,716", "mouse down left 830,716 click 1",
                                                  "mouse up left 830,716 click 1", "press AXButton \"Save\""}));
  EXPECT_EQ(sim->pointerLocation(), (Point{830, 716}));
}

TEST_F(SimInputTest, ClicksActOnWhatTheyHit) {
  struct Case {
    const char* clicked;
    const char* effect;
  };
  const Case cases[] = {
      {"remember", "toggle AXCheckBox \"Remember me\" to 1"},
      {"sync", "toggle AXCheckBox \"Sync\" to 0"},
      {"tab-today", "select AXRadioButton \"Today\""},
      {"row-bread", "select AXRow #row-bread"},
      {"email", "focus AXTextField #email"},
      {"share-icon", "press AXButton \"Share\""},  // a click on a button's image presses the button
      {"help", "press AXLink \"Help\""},
  };
  for (const Case& c : cases) {
    sim->clearLog();
    click(c.clicked);
    EXPECT_TRUE(logged(c.effect)) << c.clicked;
  }
  EXPECT_EQ(number(read("remember", "AXValue")), 1);
  EXPECT_EQ(flag(read("tab-today", "AXSelected")), true);
  EXPECT_EQ(flag(read("tab-all", "AXSelected")), false);
  EXPECT_EQ(number(read("tab-all", "AXValue")), 0);
  EXPECT_EQ(flag(read("row-bread", "AXSelected")), true);
  EXPECT_EQ(focused(), sim->element("email"));
}

TEST_F(SimInputTest, ADisabledButtonOrADragOffItDoesNothing) {
  click("archive");
  press(centre("save"), centre("cancel"));
  for (const std::string& line : sim->log()) {
    EXPECT_EQ(line.rfind("mouse ", 0), 0u) << line;
  }
}

TEST_F(SimInputTest, AClickBringsItsApplicationForward) {
  click("get-mail");
  EXPECT_EQ(sim->frontApplication()->bundleId, "com.example.Mail");
  EXPECT_EQ(sim->windows()[1].title, "Inbox");
  EXPECT_TRUE(logged("press AXButton \"Get Mail\""));
  // Now Mail's window covers Notes where they overlap.
  EXPECT_EQ(sim->elementAt(sim->systemWide(), 785, 195), sim->element("mailboxes"));
}

TEST_F(SimInputTest, TypedTextGoesIntoTheFocusedField) {
  type("Ada ");
  key(37, shift);  // L
  key(0);          // a
  key(18);         // 1
  key(18, command);  // a shortcut types nothing
  EXPECT_EQ(text(read("name", "AXValue")), "Ada La1");
  key(51);  // delete
  EXPECT_EQ(text(read("name", "AXValue")), "Ada La");
  type("e\u0301");
  key(51);  // removes the whole user-perceived character
  EXPECT_EQ(text(read("name", "AXValue")), "Ada La");
  EXPECT_TRUE(logged("key down 0 flags 0x0 text \"Ada \""));
  EXPECT_TRUE(logged("type \"Ada \" into AXTextField #name"));
  EXPECT_TRUE(logged("key down 18 flags 0x100000"));
}

TEST_F(SimInputTest, ReturnBreaksLinesInATextAreaOnly) {
  key(36);
  EXPECT_EQ(text(read("name", "AXValue")), std::nullopt);
  ASSERT_TRUE(sim->setAttribute(sim->element("notes"), "AXFocused", true));
  key(36);
  type("Jam");
  EXPECT_EQ(text(read("notes", "AXValue")), "Milk\nEggs\nJam");
}

TEST_F(SimInputTest, TabMovesAlongTheKeyboardLoop) {
  key(48);
  EXPECT_EQ(focused(), sim->element("email"));
  key(48, shift);
  key(48, shift);
  EXPECT_EQ(focused(), sim->element("search"));
}

TEST_F(SimInputTest, APasswordNeverShowsInTheLogOrTheValue) {
  ASSERT_TRUE(sim->setAttribute(sim->element("password"), "AXFocused", true));
  EXPECT_TRUE(sim->secureInputOn());
  sim->clearLog();
  type("s3cr\u00e9t");
  key(0);
  key(53);  // escape types nothing and may show
  EXPECT_EQ(sim->log(), (std::vector<std::string>{
                            "key down secure (6 characters)",
                            "type 6 characters into AXTextField #password",
                            "key up secure (6 characters)",
                            "key down secure (1 character)",
                            "type 1 character into AXTextField #password",
                            "key up secure (1 character)",
                            "key down 53 flags 0x0",
                            "key up 53 flags 0x0",
                        }));
  std::string bullets;
  for (int i = 0; i < 14; ++i) bullets += "\u2022";  // seven from the scene, six and one typed
  EXPECT_EQ(text(read("password", "AXValue")), bullets);
}

TEST_F(SimInputTest, EventsThatCannotBeCreatedChangeNothing) {
  sim->failEvents(true);
  EXPECT_FALSE(sim->post(MouseEvent{MouseEvent::Type::moved, MouseButton::left, {1, 1}, 0}));
  EXPECT_EQ(sim->pointerLocation(), (Point{500, 400}));
  EXPECT_TRUE(sim->log().empty());
  EXPECT_DOUBLE_EQ(sim->secondsSinceLastInput(), 30);
}

TEST_F(SimInputTest, IdleTimeCountsFromTheLastInputOfAnyKind) {
  EXPECT_DOUBLE_EQ(sim->secondsSinceLastInput(), 30);
  key(0);
  EXPECT_DOUBLE_EQ(sim->secondsSinceLastInput(), 0);
  sim->sleep(0.04);
  EXPECT_DOUBLE_EQ(sim->secondsSinceLastInput(), 0.04);
  EXPECT_EQ(sim->log().back(), "sleep 40ms");
  sim->setIdle(5);
  EXPECT_DOUBLE_EQ(sim->secondsSinceLastInput(), 5);
}

TEST_F(SimInputTest, TheLayoutIsUSEnglish) {
  EXPECT_EQ(sim->keyCharacter(0), "a");
  EXPECT_EQ(sim->keyCharacter(18), "1");
  EXPECT_EQ(sim->keyCharacter(24), "=");
  EXPECT_EQ(sim->keyCharacter(49), " ");
  EXPECT_EQ(sim->keyCharacter(36), "\r");
  EXPECT_EQ(sim->keyCharacter(122), std::nullopt);  // F1
  EXPECT_EQ(sim->keyCharacter(200), std::nullopt);
}

TEST_F(SimInputTest, SecureInputFollowsTheSceneToo) {
  EXPECT_FALSE(sim->secureInputOn());
  sim->update([](Scene& scene) { scene.secureInput = true; });
  EXPECT_TRUE(sim->secureInputOn());
}

}  // namespace
}  // namespace quorl
