#include "accessibility/ax_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../fixtures/no_running_applications.h"
#include "protocol/helper_error.h"

namespace quorl {
namespace {

// A desktop of named elements whose attributes each test sets. It logs every call the reader
// makes ("read ID NAME", "begin ID", "end", "timeout ID SECONDS"), so tests can tell which
// attributes were asked for, and in which order.
class FakeAccessibility final : public Accessibility {
 public:
  struct Handle final : ElementHandle {
    explicit Handle(std::string id) : id(std::move(id)) {}
    bool sameElement(const ElementHandle& other) const override {
      const auto* handle = dynamic_cast<const Handle*>(&other);
      return handle && handle->id == id;
    }
    std::string id;
  };

  FakeAccessibility() { nodes_["system"]; }

  Element element(const std::string& id) const { return Element(std::make_shared<Handle>(id)); }

  // Adds an element with a role (none when absent) and its id as title, as the last child of
  // `parent` when one is named.
  Element add(const std::string& id, std::optional<std::string> role, const std::string& parent = "") {
    Node& node = nodes_[id];
    if (role) node.attributes["AXRole"] = *role;
    node.attributes["AXTitle"] = id;
    if (!parent.empty()) {
      auto& children = nodes_.at(parent).attributes["AXChildren"];
      if (!std::holds_alternative<std::vector<Element>>(children)) children = std::vector<Element>{};
      std::get<std::vector<Element>>(children).push_back(element(id));
      node.attributes["AXParent"] = element(parent);
    }
    return element(id);
  }
  void set(const std::string& id, const std::string& name, AXValue value) {
    nodes_.at(id).attributes[name] = std::move(value);
  }
  void erase(const std::string& id, const std::string& name) { nodes_.at(id).attributes.erase(name); }
  // The element leaves the desktop: every read of it answers absent.
  void remove(const std::string& id) { nodes_.at(id).removed = true; }
  void setPid(const std::string& id, int32_t pid) { nodes_.at(id).pid = pid; }

  int64_t count(const std::string& entry) const { return std::count(log.begin(), log.end(), entry); }
  int64_t reads(const std::string& id, const std::string& name) const { return count("read " + id + " " + name); }

  std::vector<std::string> log;

  bool isTrusted() override { return true; }
  bool requestTrust() override { return true; }
  Element systemWide() override { return element("system"); }
  Element applicationElement(int32_t pid) override {
    std::string id = "app" + std::to_string(pid);
    return nodes_.contains(id) ? element(id) : Element();
  }
  std::optional<AXValue> attribute(const Element& element, std::string_view name) override {
    const std::string& id = idOf(element);
    log.push_back("read " + id + " " + std::string(name));
    auto node = nodes_.find(id);
    if (node == nodes_.end() || node->second.removed) return std::nullopt;
    auto value = node->second.attributes.find(std::string(name));
    if (value == node->second.attributes.end()) return std::nullopt;
    return value->second;
  }
  bool setAttribute(const Element&, std::string_view, const AXValue&) override { return false; }
  bool performAction(const Element&, std::string_view) override { return false; }
  // The system element's "AXFocusedUIElement": none when unset, unknown when it is no element.
  std::optional<Element> focusedElement() override {
    std::optional<AXValue> value = attribute(element("system"), "AXFocusedUIElement");
    if (!value) return Element{};
    const Element* focused = std::get_if<Element>(&*value);
    return focused ? std::optional(*focused) : std::nullopt;
  }
  Element elementAt(const Element&, float, float) override { return {}; }
  std::optional<int32_t> pid(const Element& element) override {
    auto node = nodes_.find(idOf(element));
    return node == nodes_.end() ? std::nullopt : node->second.pid;
  }
  void setMessagingTimeout(const Element& element, double seconds) override {
    log.push_back("timeout " + idOf(element) + " " + std::to_string(seconds));
  }
  void beginTreeRead(const Element& root) override { log.push_back("begin " + idOf(root)); }
  void endTreeRead() override { log.push_back("end"); }

 private:
  struct Node {
    std::map<std::string, AXValue> attributes;
    bool removed = false;
    std::optional<int32_t> pid;
  };

  static const std::string& idOf(const Element& element) {
    return dynamic_cast<const Handle&>(*element.handle()).id;
  }

  std::map<std::string, Node> nodes_;
};

// Only the running-application look-up is used by the reader.
class FakeApplications final : public NoRunningApplications {
 public:
  std::map<int32_t, RunningApp> apps;

  std::optional<RunningApp> runningApplication(int32_t pid) override {
    auto app = apps.find(pid);
    return app == apps.end() ? std::nullopt : std::optional(app->second);
  }
};

// The snapshot's shape by titles: "win(a(a1 a2) b)".
std::string shape(const AXNode& node) {
  std::string text = node.title.value_or("?");
  if (node.children.empty()) return text;
  text += "(";
  for (size_t i = 0; i < node.children.size(); ++i) text += (i ? " " : "") + shape(node.children[i]);
  return text + ")";
}

void collectHandles(const AXNode& node, std::vector<int64_t>& handles) {
  handles.push_back(node.handle);
  for (const AXNode& child : node.children) collectHandles(child, handles);
}

std::vector<int64_t> handles(const AXNode& node) {
  std::vector<int64_t> list;
  collectHandles(node, list);
  return list;
}

std::string staleMessage(int64_t ref, const std::string& problem) {
  return "[ref=" + std::to_string(ref) + "] " + problem + ": read the window again";
}
const std::string notInOutline = "is not in the latest outline";
const std::string goneOrChanged = "is gone or changed";

class AXReaderTest : public ::testing::Test {
 protected:
  // win ─ a ─ a1, a2
  //     ├ b ─ b1
  //     └ c
  void buildWindow() {
    ax.add("win", "AXWindow");
    ax.add("a", "AXGroup", "win");
    ax.add("a1", "AXButton", "a");
    ax.add("a2", "AXButton", "a");
    ax.add("b", "AXGroup", "win");
    ax.add("b1", "AXButton", "b");
    ax.add("c", "AXButton", "win");
  }

  AXNode read(const std::string& root, int64_t maxNodes = 4000, int64_t maxDepth = 40) {
    return reader.tree(ax.element(root), OutlineCaps{.maxDepth = maxDepth, .maxNodes = maxNodes, .maxChars = 20000},
                       cancel);
  }

  // The node of a one-element window made of `id`.
  AXNode readAlone(const std::string& id) {
    ax.add("solo", "AXWindow");
    ax.set("solo", "AXChildren", std::vector<Element>{ax.element(id)});
    return read("solo").children.at(0);
  }

  // The stale-ref error of element(ref), or nullopt when it resolved.
  std::optional<HelperError> failure(int64_t ref) {
    try {
      reader.element(ref);
      return std::nullopt;
    } catch (const HelperError& error) {
      return error;
    }
  }

  FakeAccessibility ax;
  FakeApplications workspace;
  AXReader reader{ax, workspace};
  Cancellation cancel;
};

TEST_F(AXReaderTest, SystemWideElementWaitsAtMostOneAndAHalfSeconds) {
  EXPECT_EQ(reader.systemWide(), ax.element("system"));
  EXPECT_EQ(ax.count("timeout system " + std::to_string(1.5)), 1);
}

TEST_F(AXReaderTest, StringReadsTextAndNumbersOnly) {
  struct Case {
    std::optional<AXValue> value;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {AXValue(std::string("Save")), "Save"},
      {AXValue(std::string("")), ""},
      {AXValue(1.0), "1"},
      {AXValue(0.5), "0.5"},
      {AXValue(-3.0), "-3"},
      {AXValue(0.1), "0.1"},
      {AXValue(true), std::nullopt},
      {AXValue(Point{1, 2}), std::nullopt},
      {AXValue(std::vector<Element>{}), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  ax.add("e", "AXSlider");
  for (const Case& c : cases) {
    if (c.value) ax.set("e", "AXValue", *c.value); else ax.erase("e", "AXValue");
    EXPECT_EQ(reader.string(ax.element("e"), "AXValue"), c.expected) << (c.expected ? *c.expected : "absent");
  }
}

TEST_F(AXReaderTest, BooleanReadsBooleansAndNumbers) {
  struct Case {
    std::optional<AXValue> value;
    std::optional<bool> expected;
  };
  const Case cases[] = {
      {AXValue(true), true},          {AXValue(false), false},
      {AXValue(1.0), true},           {AXValue(0.0), false},
      {AXValue(0.25), true},          {AXValue(std::string("1")), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  ax.add("e", "AXCheckBox");
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].value) ax.set("e", "AXEnabled", *cases[i].value); else ax.erase("e", "AXEnabled");
    EXPECT_EQ(reader.boolean(ax.element("e"), "AXEnabled"), cases[i].expected) << "case " << i;
  }
}

TEST_F(AXReaderTest, TreeHandsOutHandlesInPreOrderAndReadsEachRoleOnce) {
  buildWindow();
  ax.log.clear();
  AXNode root = read("win");
  EXPECT_EQ(shape(root), "win(a(a1 a2) b(b1) c)");
  EXPECT_EQ(handles(root), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(root.children[0].role, "AXGroup");
  for (std::string id : {"win", "a", "a1", "a2", "b", "b1", "c"}) EXPECT_EQ(ax.reads(id, "AXRole"), 1) << id;
  // Every read happens inside one tree read, so a backend may answer them from one fetch.
  EXPECT_EQ(ax.log.front(), "begin win");
  EXPECT_EQ(ax.log.back(), "end");
  EXPECT_EQ(ax.count("end"), 1);
}

TEST_F(AXReaderTest, NodeBudgetKeepsTheFirstElementsInPreOrder) {
  struct Case {
    int64_t maxNodes;
    std::string shape;
  };
  const Case cases[] = {
      {7, "win(a(a1 a2) b(b1) c)"}, {100, "win(a(a1 a2) b(b1) c)"}, {6, "win(a(a1 a2) b(b1))"},
      {4, "win(a(a1 a2))"},         {3, "win(a(a1))"},             {1, "win"},
  };
  buildWindow();
  for (const Case& c : cases) {
    AXNode root = read("win", c.maxNodes);
    EXPECT_EQ(shape(root), c.shape) << c.maxNodes;
    // The element list holds exactly the elements read: the last handle resolves, the next does not.
    int64_t count = std::min<int64_t>(c.maxNodes, 7);
    reader.adopt({{1, count - 1}, {2, count}});
    EXPECT_EQ(failure(1), std::nullopt) << c.maxNodes;
    EXPECT_EQ(failure(2), HelperError(HelperError::Code::staleRef, staleMessage(2, notInOutline))) << c.maxNodes;
  }
}

TEST_F(AXReaderTest, NoBudgetGivesThePlaceholderWindow) {
  buildWindow();
  for (int64_t maxNodes : {0, -5}) {
    AXNode root = read("win", maxNodes);
    EXPECT_EQ(root, (AXNode{.handle = 0, .role = "AXWindow"})) << maxNodes;
    EXPECT_EQ(ax.reads("win", "AXRole"), 0);
    reader.adopt({{1, 0}});
    EXPECT_EQ(failure(1), HelperError(HelperError::Code::staleRef, staleMessage(1, notInOutline)));
  }
}

TEST_F(AXReaderTest, DepthLimitStopsAskingForChildren) {
  buildWindow();
  EXPECT_EQ(shape(read("win", 4000, 1)), "win(a b c)");
  EXPECT_EQ(ax.reads("a", "AXChildren"), 0);
  EXPECT_EQ(ax.reads("b", "AXChildren"), 0);
  EXPECT_EQ(shape(read("win", 4000, 0)), "win");
}

TEST_F(AXReaderTest, UnreadableRoleIsUnknownInSnapshotAndRoles) {
  buildWindow();
  ax.erase("b1", "AXRole");
  AXNode root = read("win");
  EXPECT_EQ(root.children[1].children[0].role, "AXUnknown");
  reader.adopt({{1, 5}});
  // Still unreadable: the element no longer answers as it did.
  EXPECT_EQ(failure(1), HelperError(HelperError::Code::staleRef, staleMessage(1, goneOrChanged)));
  // The role list remembers "AXUnknown" itself.
  ax.set("b1", "AXRole", std::string("AXUnknown"));
  EXPECT_EQ(failure(1), std::nullopt);
}

TEST_F(AXReaderTest, ValueIsReadOnlyForTheNineValueRolesAndNeverForPasswords) {
  struct Case {
    std::string role;
    std::optional<std::string> subrole;
    AXValue value;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"AXTextField", std::nullopt, std::string("report.txt"), "report.txt"},
      {"AXTextArea", std::nullopt, std::string("notes"), "notes"},
      {"AXStaticText", std::nullopt, std::string("File name:"), "File name:"},
      {"AXComboBox", std::nullopt, std::string("Arial"), "Arial"},
      {"AXHeading", std::nullopt, std::string("Intro"), "Intro"},
      {"AXPopUpButton", std::nullopt, std::string("Large"), "Large"},
      {"AXCheckBox", std::nullopt, 1.0, "1"},
      {"AXRadioButton", std::nullopt, 0.0, "0"},
      {"AXSlider", std::nullopt, 0.5, "0.5"},
      {"AXTextField", "AXSearchField", std::string("cats"), "cats"},
      {"AXCheckBox", "AXSwitch", 1.0, "1"},
      {"AXTextField", "AXSecureTextField", std::string("hunter2"), std::nullopt},
      {"AXTextArea", "AXSecureTextField", std::string("hunter2"), std::nullopt},
      {"AXSearchField", std::nullopt, std::string("cats"), std::nullopt},
      {"AXSwitch", std::nullopt, 1.0, std::nullopt},
      {"AXToggle", std::nullopt, 1.0, std::nullopt},
      {"AXDisclosureTriangle", std::nullopt, 1.0, std::nullopt},
      {"AXButton", std::nullopt, std::string("x"), std::nullopt},
  };
  for (const Case& c : cases) {
    ax = FakeAccessibility();
    ax.add("e", c.role);
    if (c.subrole) ax.set("e", "AXSubrole", *c.subrole);
    ax.set("e", "AXValue", c.value);
    ax.set("e", "AXPlaceholderValue", std::string("hint"));
    AXNode node = readAlone("e");
    std::string label = c.role + " " + c.subrole.value_or("");
    EXPECT_EQ(node.value, c.expected) << label;
    EXPECT_EQ(node.placeholder, "hint") << label;
    // A value that is not kept is not even asked for: a password never leaves the application.
    EXPECT_EQ(ax.reads("e", "AXValue"), c.expected ? 1 : 0) << label;
  }
}

TEST_F(AXReaderTest, ExpandedOnlyForRowsAndDisclosureTriangles) {
  struct Case {
    std::string role;
    std::optional<AXValue> expanded;
    std::optional<bool> expected;
  };
  const Case cases[] = {
      {"AXRow", true, true},
      {"AXDisclosureTriangle", 0.0, false},
      {"AXRow", std::nullopt, std::nullopt},
      {"AXOutline", true, std::nullopt},
      {"AXButton", true, std::nullopt},
  };
  for (const Case& c : cases) {
    ax = FakeAccessibility();
    ax.add("e", c.role);
    if (c.expanded) ax.set("e", "AXExpanded", *c.expanded);
    EXPECT_EQ(readAlone("e").expanded, c.expected) << c.role;
  }
}

TEST_F(AXReaderTest, StatesDefaultWhenAbsent) {
  ax.add("plain", "AXButton");
  AXNode plain = readAlone("plain");
  EXPECT_TRUE(plain.enabled);
  EXPECT_FALSE(plain.focused);
  EXPECT_FALSE(plain.selected);

  ax = FakeAccessibility();
  ax.add("set", "AXButton");
  ax.set("set", "AXEnabled", false);
  ax.set("set", "AXFocused", 1.0);
  ax.set("set", "AXSelected", true);
  AXNode set = readAlone("set");
  EXPECT_FALSE(set.enabled);
  EXPECT_TRUE(set.focused);
  EXPECT_TRUE(set.selected);
}

TEST_F(AXReaderTest, ChildrenOfListsAreTheirVisibleRows) {
  struct Case {
    std::string role;
    std::optional<AXValue> visibleRows;
    std::optional<AXValue> visibleChildren;
    std::vector<std::string> expected;
  };
  auto list = [&](std::initializer_list<const char*> ids) {
    std::vector<Element> elements;
    for (const char* id : ids) elements.push_back(ax.element(id));
    return AXValue(elements);
  };
  const Case cases[] = {
      // An empty list of visible rows counts: nothing of the list is on screen.
      {"AXList", list({}), list({"shown"}), {}},
      {"AXTable", list({"row"}), list({"shown"}), {"row"}},
      {"AXOutline", std::nullopt, list({"shown"}), {"shown"}},
      {"AXList", std::string("rows"), std::nullopt, {"all"}},
      {"AXTable", std::nullopt, std::nullopt, {"all"}},
      {"AXGroup", list({"row"}), list({"shown"}), {"all"}},
  };
  for (const Case& c : cases) {
    ax = FakeAccessibility();
    ax.add("e", c.role);
    ax.add("all", "AXRow", "e");
    if (c.visibleRows) ax.set("e", "AXVisibleRows", *c.visibleRows);
    if (c.visibleChildren) ax.set("e", "AXVisibleChildren", *c.visibleChildren);
    std::vector<Element> expected;
    for (const std::string& id : c.expected) expected.push_back(ax.element(id));
    EXPECT_EQ(reader.children(ax.element("e"), c.role), expected) << c.role;
  }
  ax.set("e", "AXChildren", std::string("not a list"));
  EXPECT_TRUE(reader.children(ax.element("e"), "AXGroup").empty());
}

TEST_F(AXReaderTest, RefsOutsideTheLatestOutlineAreNotInIt) {
  buildWindow();
  for (int64_t ref : {0, -3, 1}) {
    EXPECT_EQ(failure(ref), HelperError(HelperError::Code::staleRef, staleMessage(ref, notInOutline))) << ref;
  }
  read("win");
  reader.adopt({{1, 2}, {2, 6}});
  EXPECT_EQ(reader.element(1), ax.element("a1"));
  EXPECT_EQ(reader.element(2), ax.element("c"));
  for (int64_t ref : {0, -3, 3}) {
    EXPECT_EQ(failure(ref), HelperError(HelperError::Code::staleRef, staleMessage(ref, notInOutline))) << ref;
  }
}

TEST_F(AXReaderTest, TextReadKeepsTheOutlineRefs) {
  buildWindow();
  ax.add("other", "AXWindow");
  ax.add("x", "AXLink", "other");
  read("win");
  reader.adopt({{1, 1}});
  read("other");  // text mode: read but not adopted
  EXPECT_EQ(reader.element(1), ax.element("a"));
  // The next outline read adopts its own snapshot.
  read("other");
  reader.adopt({{1, 1}});
  EXPECT_EQ(reader.element(1), ax.element("x"));
}

TEST_F(AXReaderTest, AdoptWithoutPendingSnapshotKeepsTheRefs) {
  buildWindow();
  read("win");
  reader.adopt({{1, 1}});
  reader.adopt({{1, 2}});
  EXPECT_EQ(reader.element(1), ax.element("a"));
}

TEST_F(AXReaderTest, RemovedOrChangedElementIsGoneOrChanged) {
  buildWindow();
  read("win");
  reader.adopt({{1, 2}, {2, 3}, {3, 6}});
  ax.remove("a1");
  ax.set("a2", "AXRole", std::string("AXStaticText"));
  ax.set("c", "AXTitle", std::string("renamed"));  // identity is the role only
  EXPECT_EQ(failure(1), HelperError(HelperError::Code::staleRef, staleMessage(1, goneOrChanged)));
  EXPECT_EQ(failure(2), HelperError(HelperError::Code::staleRef, staleMessage(2, goneOrChanged)));
  EXPECT_EQ(reader.element(3), ax.element("c"));
}

TEST_F(AXReaderTest, ForgetEmptiesTheRefs) {
  buildWindow();
  read("win");
  reader.adopt({{1, 1}});
  reader.forget();
  EXPECT_EQ(failure(1), HelperError(HelperError::Code::staleRef, staleMessage(1, notInOutline)));
}

// A window with `count` buttons, read with a cancelled request.
TEST_F(AXReaderTest, CancellationIsCheckedEvery200ElementsAndChangesNothing) {
  struct Case {
    int64_t maxNodes;
    int64_t buttons;
    std::optional<int64_t> rolesReadBeforeFailing;  // absent: the read completes
  };
  const Case cases[] = {
      {4000, 450, 199},  // budget 3800 after the 200th element
      {201, 450, 0},     // budget 200 after the first
      {5, 450, 4},       // budget 0 after the fifth
      {4000, 150, std::nullopt},
      {4000, 198, std::nullopt},
  };
  for (const Case& c : cases) {
    ax = FakeAccessibility();
    ax.add("before", "AXWindow");
    ax.add("kept", "AXButton", "before");
    ax.add("pending", "AXWindow");
    ax.add("next", "AXButton", "pending");
    ax.add("win", "AXWindow");
    for (int64_t i = 0; i < c.buttons; ++i) ax.add("b" + std::to_string(i), "AXButton", "win");
    Cancellation fresh;
    reader.tree(ax.element("before"), {.maxDepth = 40, .maxNodes = 4000, .maxChars = 20000}, fresh);
    reader.adopt({{1, 1}});
    reader.tree(ax.element("pending"), {.maxDepth = 40, .maxNodes = 4000, .maxChars = 20000}, fresh);
    ax.log.clear();

    Cancellation cancelled;
    cancelled.cancel();
    OutlineCaps caps{.maxDepth = 40, .maxNodes = c.maxNodes, .maxChars = 20000};
    if (!c.rolesReadBeforeFailing) {
      EXPECT_NO_THROW(reader.tree(ax.element("win"), caps, cancelled)) << c.maxNodes << " " << c.buttons;
      continue;
    }
    try {
      reader.tree(ax.element("win"), caps, cancelled);
      ADD_FAILURE() << "not cancelled: " << c.maxNodes << " " << c.buttons;
    } catch (const HelperError& error) {
      EXPECT_EQ(error, HelperError(HelperError::Code::cancelled, "cancelled"));
    }
    int64_t roles = std::count_if(ax.log.begin(), ax.log.end(),
                                  [](const std::string& line) { return line.ends_with(" AXRole"); });
    EXPECT_EQ(roles, *c.rolesReadBeforeFailing) << c.maxNodes << " " << c.buttons;
    EXPECT_EQ(ax.log.back(), "end");
    // The adopted refs still resolve, and the pending snapshot is the one read before.
    EXPECT_EQ(reader.element(1), ax.element("kept"));
    reader.adopt({{1, 1}});
    EXPECT_EQ(reader.element(1), ax.element("next"));
  }
}

TEST_F(AXReaderTest, FocusedIsTheSystemWideFocusedElement) {
  ax.add("field", "AXTextField");
  EXPECT_FALSE(reader.focused());
  ax.set("system", "AXFocusedUIElement", std::string("field"));
  EXPECT_FALSE(reader.focused());
  ax.set("system", "AXFocusedUIElement", ax.element("field"));
  EXPECT_EQ(reader.focused(), ax.element("field"));
}

TEST_F(AXReaderTest, FrameNeedsPositionAndSize) {
  ax.add("e", "AXButton");
  EXPECT_EQ(reader.frame(ax.element("e")), std::nullopt);
  ax.set("e", "AXPosition", Point{10, 20});
  EXPECT_EQ(reader.frame(ax.element("e")), std::nullopt);
  ax.set("e", "AXSize", std::string("80x30"));
  EXPECT_EQ(reader.frame(ax.element("e")), std::nullopt);
  ax.set("e", "AXSize", Size{80, 30});
  EXPECT_EQ(reader.frame(ax.element("e")), (Rect{10, 20, 80, 30}));
}

TEST_F(AXReaderTest, ChainAndIsWithinFollowParents) {
  // web ─ link ─ group ─ text, and an unrelated button.
  ax.add("web", "AXWebArea");
  ax.add("link", "AXLink", "web");
  ax.add("group", "AXGroup", "link");
  ax.add("text", "AXStaticText", "group");
  ax.set("link", "AXSubrole", std::string("AXTextLink"));
  ax.add("button", "AXButton");
  Element text = ax.element("text");

  EXPECT_EQ(reader.chain(text, 8), (std::vector<RoleInfo>{{"AXStaticText"},
                                                          {"AXGroup"},
                                                          {"AXLink", "AXTextLink"},
                                                          {"AXWebArea"}}));
  ax.log.clear();
  EXPECT_EQ(reader.chain(text, 2), (std::vector<RoleInfo>{{"AXStaticText"}, {"AXGroup"}}));
  EXPECT_EQ(ax.reads("group", "AXParent"), 0);  // no read beyond the limit
  EXPECT_TRUE(reader.chain(text, 0).empty());
  ax.erase("group", "AXRole");
  EXPECT_EQ(reader.chain(text, 2), (std::vector<RoleInfo>{{"AXStaticText"}, {""}}));

  struct Case {
    std::string element, other;
    int64_t max;
    bool expected;
  };
  const Case cases[] = {
      {"text", "text", 16, true},   {"text", "text", 1, true},    {"text", "text", 0, false},
      {"text", "link", 3, true},    {"text", "link", 2, false},   {"text", "web", 16, true},
      {"text", "button", 16, false}, {"web", "text", 16, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reader.isWithin(ax.element(c.element), ax.element(c.other), c.max), c.expected)
        << c.element << " in " << c.other << " within " << c.max;
  }
}

TEST_F(AXReaderTest, WindowIsFocusedElseMainElseFirst) {
  struct Case {
    std::optional<std::string> focusedWindow, mainWindow;
    std::optional<std::vector<std::string>> windows;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"w1", "w2", std::vector<std::string>{"w3"}, "w1"},
      {std::nullopt, "w2", std::vector<std::string>{"w3"}, "w2"},
      {std::nullopt, std::nullopt, std::vector<std::string>{"w3", "w1"}, "w3"},
      {std::nullopt, std::nullopt, std::vector<std::string>{}, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    ax = FakeAccessibility();
    ax.add("app42", "AXApplication");
    for (const char* id : {"w1", "w2", "w3"}) ax.add(id, "AXWindow");
    if (c.focusedWindow) ax.set("app42", "AXFocusedWindow", ax.element(*c.focusedWindow));
    if (c.mainWindow) ax.set("app42", "AXMainWindow", ax.element(*c.mainWindow));
    if (c.windows) {
      std::vector<Element> windows;
      for (const std::string& id : *c.windows) windows.push_back(ax.element(id));
      ax.set("app42", "AXWindows", windows);
    }
    Element window = reader.window(42);
    EXPECT_EQ(window, c.expected ? ax.element(*c.expected) : Element()) << c.expected.value_or("none");
    EXPECT_EQ(ax.log.front(), "timeout app42 " + std::to_string(1.5));
  }
  EXPECT_FALSE(reader.window(7));  // no such application
}

TEST_F(AXReaderTest, InspectDescribesTheElement) {
  workspace.apps[42] = RunningApp{.pid = 42, .bundleId = "com.example.editor", .name = "Editor"};
  ax.add("button", "AXButton");
  ax.add("label", "AXStaticText", "button");
  ax.set("label", "AXSubrole", std::string("AXLabel"));
  ax.set("label", "AXTitle", std::string("  Save\n  now "));
  ax.set("label", "AXPosition", Point{10, 20});
  ax.set("label", "AXSize", Size{80, 30});
  ax.setPid("label", 42);
  EXPECT_EQ(reader.inspect(ax.element("label")),
            JSON::object({{"kind", "button"},
                          {"role", "AXStaticText"},
                          {"secure", false},
                          {"subrole", "AXLabel"},
                          {"name", "Save now"},
                          {"frame", JSON::object({{"x", 10}, {"y", 20}, {"width", 80}, {"height", 30}})},
                          {"app", JSON::object({{"bundleId", "com.example.editor"}, {"name", "Editor"}})}}));
}

TEST_F(AXReaderTest, InspectLeavesOutWhatIsUnknown) {
  ax.add("field", std::nullopt);
  ax.erase("field", "AXTitle");
  ax.set("field", "AXSubrole", std::string("AXSecureTextField"));
  ax.setPid("field", 7);  // a process that is no application
  EXPECT_EQ(reader.inspect(ax.element("field")),
            JSON::object({{"kind", "other"}, {"role", ""}, {"secure", true}, {"subrole", "AXSecureTextField"}}));
}

TEST_F(AXReaderTest, InspectCutsRoleAndSubroleTo64Characters) {
  std::string longRole = "AX" + std::string(70, 'r');
  std::string accented;
  for (int i = 0; i < 70; ++i) accented += "e\u0301";  // one user-perceived character each
  ax.add("e", longRole);
  ax.set("e", "AXSubrole", accented);
  JSON result = reader.inspect(ax.element("e"));
  EXPECT_EQ(*result.find("role")->asString(), longRole.substr(0, 64));
  EXPECT_EQ(result.find("subrole")->asString()->size(), 64 * std::string("e\u0301").size());
}

TEST_F(AXReaderTest, InspectNameIsTheTitleElseTheDescription) {
  struct Case {
    std::optional<AXValue> title, description;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {std::string(""), std::string("Save"), std::nullopt},  // an empty title still counts
      {std::nullopt, std::string("Save"), "Save"},
      {std::string("Open"), std::string("Save"), "Open"},
      {std::string(" \t "), std::string("Save"), std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {Point{1, 2}, std::string("Save"), "Save"},  // a title that is no text is absent
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ax = FakeAccessibility();
    ax.add("e", "AXButton");
    ax.erase("e", "AXTitle");
    if (c.title) ax.set("e", "AXTitle", *c.title);
    if (c.description) ax.set("e", "AXDescription", *c.description);
    JSON result = reader.inspect(ax.element("e"));
    const JSON* name = result.find("name");
    EXPECT_EQ(name ? std::optional(*name->asString()) : std::nullopt, c.expected) << "case " << i;
  }
}

}  // namespace
}  // namespace quorl
