#include "accessibility/outline.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/unicode_text.h"

namespace quorl {
namespace {

// Numbers the nodes in depth-first pre-order, the way the reader hands them out.
void number(AXNode& node, int64_t& next) {
  node.handle = next++;
  for (AXNode& child : node.children) number(child, next);
}

AXNode numbered(AXNode root) {
  int64_t next = 0;
  number(root, next);
  return root;
}

OutlineCaps budget(int64_t maxChars) { return OutlineCaps{.maxDepth = 40, .maxNodes = 4000, .maxChars = maxChars}; }

std::string cutNotice(int64_t maxChars) {
  return "\n… (cut at " + std::to_string(maxChars) +
         " characters: read a smaller part of the window, or use text mode)";
}

AXNode saveDialog() {
  return numbered(AXNode{
      .role = "AXWindow",
      .title = "Save \"Report\"",
      .children = {
          {.role = "AXToolbar", .children = {{.role = "AXButton", .title = "Back"}}},
          {.role = "AXGroup",
           .children = {{.role = "AXStaticText", .value = "File name:"},
                        {.role = "AXTextField", .description = "Name", .value = "report.txt", .focused = true},
                        {.role = "AXCheckBox", .title = "Hide extension", .value = "1"},
                        {.role = "AXButton", .title = "Save", .enabled = false}}},
          {.role = "AXScrollBar"},
          {.role = "AXImage"},
      }});
}

const std::string saveDialogLines[] = {
    "window \"Save \\\"Report\\\"\" (Editor)",
    "- toolbar",
    "  - button \"Back\" [ref=1]",
    "- text \"File name:\"",
    "- text field \"Name\" [ref=2] (focused): \"report.txt\"",
    "- checkbox \"Hide extension\" [ref=3] (checked)",
    "- button \"Save\" [ref=4] (disabled)",
};

std::string joined(std::size_t lineCount) {
  std::string text = saveDialogLines[0];
  for (std::size_t i = 1; i < lineCount; ++i) text += "\n" + saveDialogLines[i];
  return text;
}

TEST(RenderOutline, WorkedExample) {
  const Outline outline = renderOutline(saveDialog(), "Editor", budget(20000));
  EXPECT_EQ(outline.text,
            "window \"Save \\\"Report\\\"\" (Editor)\n"
            "- toolbar\n"
            "  - button \"Back\" [ref=1]\n"
            "- text \"File name:\"\n"
            "- text field \"Name\" [ref=2] (focused): \"report.txt\"\n"
            "- checkbox \"Hide extension\" [ref=3] (checked)\n"
            "- button \"Save\" [ref=4] (disabled)");
  EXPECT_EQ(outline.refs, (std::map<int64_t, int64_t>{{1, 2}, {2, 5}, {3, 6}, {4, 7}}));
  EXPECT_FALSE(outline.truncated);
}

TEST(RenderOutline, WorkedExampleCutAt150) {
  const Outline outline = renderOutline(saveDialog(), "Editor", budget(150));
  EXPECT_EQ(outline.text,
            "window \"Save \\\"Report\\\"\" (Editor)\n"
            "- toolbar\n"
            "  - button \"Back\" [ref=1]\n"
            "- text \"File name:\"\n"
            "- text field \"Name\" [ref=2] (focused): \"report.txt\"\n"
            "… (cut at 150 characters: read a smaller part of the window, or use text mode)");
  EXPECT_EQ(outline.refs, (std::map<int64_t, int64_t>{{1, 2}, {2, 5}}));
  EXPECT_TRUE(outline.truncated);
}

// The lines cost 34, 10, 26, 20, 52, 46 and 35 characters: a line that exactly fills the
// budget is emitted, one character less stops before it.
TEST(RenderOutline, BudgetBoundaries) {
  const struct {
    int64_t maxChars;
    std::size_t lines;
    std::size_t refs;
  } cases[] = {{223, 7, 4}, {222, 6, 3}, {142, 5, 2}, {141, 4, 1}, {44, 2, 0}, {34, 1, 0}, {1, 1, 0}};
  for (const auto& c : cases) {
    const Outline outline = renderOutline(saveDialog(), "Editor", budget(c.maxChars));
    const bool cut = c.lines < 7;
    EXPECT_EQ(outline.text, joined(c.lines) + (cut ? cutNotice(c.maxChars) : "")) << c.maxChars;
    EXPECT_EQ(outline.refs.size(), c.refs) << c.maxChars;
    EXPECT_EQ(outline.truncated, cut) << c.maxChars;
  }
}

TEST(RenderOutline, HeaderOverBudgetWithNothingElseIsNotACut) {
  const Outline outline = renderOutline(AXNode{.role = "AXWindow", .title = "Long title"}, "App", budget(3));
  EXPECT_EQ(outline.text, "window \"Long title\" (App)");
  EXPECT_FALSE(outline.truncated);
}

TEST(RenderOutline, Header) {
  const struct {
    std::optional<std::string> title;
    std::string appName;
    std::string header;
  } cases[] = {
      {std::nullopt, "Finder", "window \"\" (Finder)"},
      {"a\"b\\c", "My \"App\"", "window \"a\\\"b\\\\c\" (My \"App\")"},  // the app name is not quoted
      {" Doc\n1 ", "\tApp\n", "window \"Doc 1\" (App)"},
      {std::string(250, 't'), std::string(150, 'a'),
       "window \"" + std::string(199, 't') + "…\" (" + std::string(99, 'a') + "…)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(renderOutline(AXNode{.role = "AXWindow", .title = c.title}, c.appName, budget(20000)).text, c.header);
  }
}

struct LineCase {
  AXNode node;
  std::string line;  // the line under the header; "" when the node gets none
};

// One element alone in a window: its line, or none.
TEST(RenderOutline, OneLinePerElement) {
  const std::string longValue(400, 'x');
  const LineCase cases[] = {
      {{.role = "AXCheckBox", .title = "Wrap", .value = "0"}, "- checkbox \"Wrap\" [ref=1] (unchecked)"},
      {{.role = "AXCheckBox", .title = "Wrap", .value = "1"}, "- checkbox \"Wrap\" [ref=1] (checked)"},
      {{.role = "AXCheckBox", .title = "Wrap"}, "- checkbox \"Wrap\" [ref=1] (unchecked)"},
      {{.role = "AXCheckBox", .title = "Wrap", .value = "true"}, "- checkbox \"Wrap\" [ref=1] (unchecked)"},
      {{.role = "AXCheckBox", .subrole = "AXSwitch", .title = "Wi-Fi", .value = "1"},
       "- switch \"Wi-Fi\" [ref=1] (checked)"},
      {{.role = "AXSwitch"}, "- switch [ref=1] (unchecked)"},
      {{.role = "AXRadioButton", .title = "Small", .value = "1"}, "- radio \"Small\" [ref=1] (checked)"},
      {{.role = "AXRadioButton", .subrole = "AXTabButton", .title = "General", .value = "1", .selected = true},
       "- tab \"General\" [ref=1] (selected)"},
      {{.role = "AXDisclosureTriangle", .value = "1"}, "- disclosure [ref=1]"},
      {{.role = "AXDisclosureTriangle", .expanded = true}, "- disclosure [ref=1] (expanded)"},
      {{.role = "AXDisclosureTriangle", .enabled = false, .expanded = false},
       "- disclosure [ref=1] (disabled, collapsed)"},
      {{.role = "AXRow", .subrole = "AXOutlineRow", .selected = true, .expanded = true},
       "- outline row [ref=1] (selected, expanded)"},
      {{.role = "AXCheckBox", .title = "All", .value = "1", .enabled = false, .focused = true, .selected = true},
       "- checkbox \"All\" [ref=1] (checked, disabled, selected, focused)"},
      // Password fields never show a value or a placeholder.
      {{.role = "AXTextField", .subrole = "AXSecureTextField", .description = "Password", .value = "hunter2",
        .placeholder = "Required"},
       "- password field \"Password\" [ref=1]"},
      {{.role = "AXTextArea", .subrole = "AXSecureTextField", .value = "hunter2", .placeholder = "Required"},
       "- text area [ref=1]"},
      {{.role = "AXTextField", .value = "", .placeholder = "Search"}, "- text field [ref=1] placeholder \"Search\""},
      {{.role = "AXTextField", .value = " \n ", .placeholder = " "}, "- text field [ref=1]"},
      {{.role = "AXTextField", .value = "two\nlines", .placeholder = "Search"}, "- text field [ref=1]: \"two lines\""},
      {{.role = "AXSearchField", .placeholder = "Find"}, "- search field [ref=1] placeholder \"Find\""},
      {{.role = "AXComboBox", .title = "Size", .value = "12 pt", .focused = true},
       "- combo box \"Size\" [ref=1] (focused): \"12 pt\""},
      {{.role = "AXTextArea", .value = longValue}, "- text area [ref=1]: \"" + std::string(299, 'x') + "…\""},
      {{.role = "AXSlider", .description = "Volume", .value = "0.5"}, "- slider \"Volume\" [ref=1]: \"0.5\""},
      {{.role = "AXButton", .title = "OK", .value = "ignored"}, "- button \"OK\" [ref=1]"},
      {{.role = "AXButton", .title = "a\"b\\c"}, "- button \"a\\\"b\\\\c\" [ref=1]"},
      {{.role = "AXButton", .title = "\\\""}, "- button \"\\\\\\\"\" [ref=1]"},
      {{.role = "AXButton", .title = "\tTwo\r\nlines\u0007 here \u200B"}, "- button \"Two lines here\" [ref=1]"},
      {{.role = "AXLink", .description = "Home", .placeholder = "p"}, "- link \"Home\" [ref=1]"},
      {{.role = "AXMenuBarItem", .title = "File"}, "- menu \"File\" [ref=1]"},
      {{.role = "AXStaticText", .value = "Ready"}, "- text \"Ready\""},
      {{.role = "AXStaticText", .value = " \t "}, ""},
      {{.role = "AXHeading", .title = "Intro"}, "- heading \"Intro\""},
      {{.role = "AXImage", .value = "a.png"}, ""},
      {{.role = "AXImage", .description = "Logo"}, "- image \"Logo\""},
      {{.role = "AXToolbar"}, "- toolbar"},
      {{.role = "AXProgressIndicator", .value = "0.3"}, "- progress"},
      {{.role = "AXDockItem", .title = "Mail"}, ""},
      {{.role = "AXGroup", .title = "Options"}, ""},
      {{.role = "AXUnknown"}, ""},
  };
  for (const LineCase& c : cases) {
    const AXNode window = numbered(AXNode{.role = "AXWindow", .children = {c.node}});
    const Outline outline = renderOutline(window, "A", budget(20000));
    const std::string expected = "window \"\" (A)" + (c.line.empty() ? "" : "\n" + c.line);
    EXPECT_EQ(outline.text, expected);
    const bool hasRef = c.line.find("[ref=1]") != std::string::npos;
    EXPECT_EQ(outline.refs, (hasRef ? std::map<int64_t, int64_t>{{1, 1}} : std::map<int64_t, int64_t>{})) << c.line;
  }
}

TEST(RenderOutline, SkippedRolesHideTheirSubtree) {
  const AXNode window = numbered(AXNode{
      .role = "AXWindow",
      .children = {{.role = "AXSplitter", .children = {{.role = "AXButton", .title = "Hidden"}}},
                   {.role = "AXScrollArea",
                    .children = {{.role = "AXScrollBar", .children = {{.role = "AXValueIndicator"}}},
                                 {.role = "AXButton", .title = "Shown"}}}}});
  const Outline outline = renderOutline(window, "A", budget(20000));
  EXPECT_EQ(outline.text, "window \"\" (A)\n- button \"Shown\" [ref=1]");
  EXPECT_EQ(outline.refs, (std::map<int64_t, int64_t>{{1, 6}}));
}

// A chain of toolbars, each holding a button and the next toolbar.
AXNode nestedToolbars(int levels) {
  AXNode inner{.role = "AXToolbar"};
  for (int level = levels; level >= 1; --level) {
    AXNode outer{.role = "AXToolbar"};
    outer.children = {{.role = "AXButton", .title = "b" + std::to_string(level)}, std::move(inner)};
    inner = std::move(outer);
  }
  return numbered(AXNode{.role = "AXWindow", .children = {std::move(inner)}});
}

TEST(RenderOutline, MaxDepthLimitsTheTreeNotTheIndentation) {
  const AXNode window = nestedToolbars(3);
  const Outline outline = renderOutline(window, "A", OutlineCaps{.maxDepth = 3, .maxNodes = 4000, .maxChars = 20000});
  EXPECT_EQ(outline.text,
            "window \"\" (A)\n"
            "- toolbar\n"
            "  - button \"b1\" [ref=1]\n"
            "  - toolbar\n"
            "    - button \"b2\" [ref=2]\n"
            "    - toolbar");
  EXPECT_EQ(outline.refs, (std::map<int64_t, int64_t>{{1, 2}, {2, 4}}));
  EXPECT_FALSE(outline.truncated);
  EXPECT_EQ(renderOutline(window, "A", OutlineCaps{.maxDepth = 0, .maxNodes = 4000, .maxChars = 20000}).text,
            "window \"\" (A)");
}

TEST(RenderOutline, StopsAtTheFirstLineThatDoesNotFit) {
  const AXNode window = numbered(AXNode{
      .role = "AXWindow",
      .children = {{.role = "AXButton", .title = std::string(100, 'l')}, {.role = "AXButton", .title = "s"}}});
  const Outline outline = renderOutline(window, "A", budget(60));
  EXPECT_EQ(outline.text, "window \"\" (A)" + cutNotice(60));  // the short line would fit, but is not tried
  EXPECT_TRUE(outline.refs.empty());
  EXPECT_TRUE(outline.truncated);
}

// Line costs count user-perceived characters of the whole line, so a mark at the start of a
// name joins the opening quote.
TEST(RenderOutline, BudgetCountsGraphemeClusters) {
  const struct {
    std::string title;
    int64_t lineCost;
  } cases[] = {
      {"ab", 22},                                        // - button "ab" [ref=1]
      {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 22},
      {"\U0001F44D\U0001F3FD\u00E9e\u0301", 23},
      {"\u0301b", 21},
  };
  const int64_t headerCost = 14;  // window "" (A)
  for (const auto& c : cases) {
    const AXNode window = numbered(AXNode{.role = "AXWindow", .children = {{.role = "AXButton", .title = c.title}}});
    EXPECT_FALSE(renderOutline(window, "A", budget(headerCost + c.lineCost)).truncated) << c.title;
    EXPECT_TRUE(renderOutline(window, "A", budget(headerCost + c.lineCost - 1)).truncated) << c.title;
  }
}

// A generated window of every kind of line: the text at any budget is a prefix of the full
// text, in whole lines, within the budget; refs count up from 1 in line order.
TEST(RenderOutline, SmallerBudgetsGivePrefixesWithMatchingRefs) {
  const std::vector<AXNode> leaves = {
      {.role = "AXButton", .title = "Open \U0001F4C2"},
      {.role = "AXStaticText", .value = "Caf\u00E9 \u65E5\u672C"},
      {.role = "AXTextField", .value = "x", .focused = true},
      {.role = "AXCheckBox", .title = "c", .value = "1"},
      {.role = "AXGroup"},
      {.role = "AXImage"},
      {.role = "AXLink", .title = "\U0001F1EB\U0001F1F7"},
  };
  AXNode window{.role = "AXWindow", .title = "W"};
  for (int i = 0; i < 20; ++i) {
    AXNode list{.role = i % 3 == 0 ? "AXList" : "AXGroup"};
    for (int j = 0; j < 10; ++j) list.children.push_back(leaves[static_cast<std::size_t>(i + j) % leaves.size()]);
    window.children.push_back(std::move(list));
  }
  window = numbered(std::move(window));
  const Outline full = renderOutline(window, "A", budget(200000));
  ASSERT_FALSE(full.truncated);
  const int64_t headerCost = static_cast<int64_t>(graphemeCount(full.text.substr(0, full.text.find('\n')))) + 1;
  for (int64_t maxChars = 10; maxChars < 2000; maxChars += 37) {
    const Outline outline = renderOutline(window, "A", budget(maxChars));
    ASSERT_TRUE(outline.truncated);
    const std::string body = outline.text.substr(0, outline.text.size() - cutNotice(maxChars).size());
    EXPECT_EQ(outline.text, body + cutNotice(maxChars));
    EXPECT_TRUE(full.text.starts_with(body + "\n")) << maxChars;
    if (maxChars >= headerCost) {
      EXPECT_LE(static_cast<int64_t>(graphemeCount(body)) + 1, maxChars);
    }
    std::size_t markers = 0;
    for (std::size_t at = body.find("[ref="); at != std::string::npos; at = body.find("[ref=", at + 1)) {
      ++markers;
      EXPECT_EQ(body.substr(at, 6 + std::to_string(markers).size()), "[ref=" + std::to_string(markers) + "]");
    }
    EXPECT_EQ(outline.refs.size(), markers);
    for (const auto& [ref, handle] : outline.refs) EXPECT_EQ(full.refs.at(ref), handle);
  }
}

TEST(RenderText, WorkedExample) {
  EXPECT_EQ(renderText(saveDialog(), 20000),
            (TextReading{"Save \"Report\"\nBack\nFile name:\nreport.txt\nHide extension\nSave", false}));
}

TEST(RenderText, PiecesByRole) {
  const AXNode window = numbered(AXNode{
      .role = "AXWindow",
      .children = {
          {.role = "AXStaticText", .title = "title", .value = "  line one\nline two \n"},
          {.role = "AXStaticText", .title = "only title"},
          {.role = "AXStaticText", .title = "unused", .value = ""},
          {.role = "AXHeading", .value = "\u00A0Heading\u2029\u0085"},
          {.role = "AXTextField", .title = "unused", .value = "typed\ttext"},
          {.role = "AXTextField", .subrole = "AXSecureTextField", .value = "hunter2",
           .children = {{.role = "AXStaticText", .value = "hunter2"}}},
          {.role = "AXGroup", .title = "unused", .children = {{.role = "AXLink", .description = " Home\n"}}},
          {.role = "AXCheckBox", .title = "Wrap", .value = "1"},
          {.role = "AXScrollBar", .children = {{.role = "AXStaticText", .value = "hidden"}}},
          {.role = "AXImage", .description = "unused"},
          {.role = "AXPopUpButton", .value = "unused"},
      }});
  EXPECT_EQ(renderText(window, 20000),
            (TextReading{"line one\nline two\nonly title\nHeading\ntyped\ttext\nHome\nWrap", false}));
}

TEST(RenderText, LastPieceIsCutToTheRoomLeft) {
  const AXNode window = numbered(AXNode{
      .role = "AXWindow",
      .title = "Title",
      .children = {{.role = "AXStaticText", .value = "abcdef"}, {.role = "AXStaticText", .value = "g"}}});
  const struct {
    int64_t maxChars;
    TextReading reading;
  } cases[] = {
      {15, {"Title\nabcdef\ng", false}},
      {14, {"Title\nabcdef", true}},
      {13, {"Title\nabcdef", true}},
      {9, {"Title\nab", true}},
      {8, {"Title\na", true}},
      {7, {"Title", true}},
      {6, {"Title", true}},
      {5, {"Titl", true}},
      {1, {"", true}},
  };
  for (const auto& c : cases) EXPECT_EQ(renderText(window, c.maxChars), c.reading) << c.maxChars;

  const AXNode flags = numbered(AXNode{
      .role = "AXWindow",
      .children = {{.role = "AXStaticText", .value = "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7e\u0301x"}}});
  EXPECT_EQ(renderText(flags, 4), (TextReading{"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7e\u0301", true}));
}

TEST(RenderText, ReadsSixtyLevelsDeep) {
  AXNode inner{.role = "AXStaticText", .value = "deep"};
  for (int level = 0; level < 59; ++level) inner = AXNode{.role = "AXGroup", .children = {std::move(inner)}};
  AXNode tooDeep{.role = "AXGroup", .children = {inner}};
  EXPECT_EQ(renderText(numbered(AXNode{.role = "AXWindow", .children = {inner}}), 100).text, "deep");
  EXPECT_EQ(renderText(numbered(AXNode{.role = "AXWindow", .children = {tooDeep}}), 100).text, "");
}

}  // namespace
}  // namespace quorl
