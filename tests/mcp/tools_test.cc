#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "mcp/launch_options.h"
#include "mcp/tool_results.h"
#include "mcp/tools.h"
#include "protocol/json.h"

namespace quorl {
namespace {

McpOptions allowing(std::vector<std::string> allowed, std::vector<std::string> fullControl = {}, bool safeOnly = false) {
  McpOptions options;
  options.allowed = std::move(allowed);
  options.fullControl = std::move(fullControl);
  options.safeOnly = safeOnly;
  return options;
}

const McpOptions notesOnly = allowing({"com.example.Notes"});

// A 1920x1080 display right of the main one, captured at 1568x882.
ScreenshotRecord wideScreenshot() {
  return ScreenshotRecord(DisplayInfo{2, Rect{1440, 0, 1920, 1080}, 1}, PixelSize{1568, 882}, "00000000000000aa");
}

// The third screenshot of a session, of that display.
const std::optional<Screenshot> thirdScreenshot = Screenshot{3, wideScreenshot()};

TEST(McpTools, ListIsFixedAndEverySchemaIsClosed) {
  std::vector<std::string> names;
  for (const JSON& tool : toolDefinitions()) {
    names.push_back(*tool.find("name")->asString());
    const JSON& schema = *tool.find("inputSchema");
    EXPECT_EQ(*schema.find("type"), JSON("object")) << names.back();
    EXPECT_EQ(*schema.find("additionalProperties"), JSON(false)) << names.back();
    EXPECT_TRUE(tool.find("annotations")->find("readOnlyHint")) << names.back();
    EXPECT_TRUE(tool.find("description")->isString()) << names.back();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"list_apps", "app_info", "open_app", "read_window", "screenshot",
                                             "inspect", "click", "type_text", "press_key", "scroll", "drag",
                                             "desktop_state"}));
}

TEST(McpTools, ArgumentsOutsideTheRulesAreErrorsNamingTheArgumentAndTheRule) {
  EXPECT_THROW(planCall("nope", JSON::object(), notesOnly, thirdScreenshot), UnknownTool);
  struct Case {
    std::string tool;
    std::string arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"click", R"({"ref":1,"allowedBundleIds":["x"]})", "arguments has an unknown member allowedBundleIds"},
      {"click", R"({"ref":1.5})", "arguments.ref must be an integer"},
      {"click", R"({"ref":0})", "arguments.ref must be at least 1"},
      {"click", R"({"ref":1,"button":"middle"})", "arguments.button must be one of left, right"},
      {"click", "{}", "click takes ref, or x and y, not both"},
      {"click", R"({"ref":2,"x":1,"y":1})", "click takes ref, or x and y, not both"},
      {"click", R"({"x":1})", "x and y go together: give both or neither"},
      {"type_text", "{}", "arguments.text is required"},
      {"type_text", R"({"text":7})", "arguments.text must be a string"},
      {"read_window", R"({"mode":"html"})", "arguments.mode must be one of outline, text"},
      {"screenshot", R"({"maxEdge":2000})", "arguments.maxEdge must be at most 1999"},
      {"app_info", R"({"app":""})", "arguments.app must not be empty"},
      {"drag", R"({"from":{"x":1},"to":{"x":2,"y":2}})", "arguments.from.y is required"},
      {"inspect", R"({"ref":1,"focused":true})", "inspect takes one of: ref, or x and y, or focused: true"},
      {"click", R"({"ref":1,"screenshot":3})", "screenshot goes with x and y: it names the screenshot whose pixels they are"},
      {"scroll", R"({"direction":"up","x":1,"y":1,"screenshot":0})", "arguments.screenshot must be at least 1"},
      {"desktop_state", "[]", "arguments must be an object"},
  };
  for (const Case& c : cases) {
    const CallPlan plan = planCall(c.tool, JSON::parse(c.arguments), notesOnly, thirdScreenshot);
    ASSERT_TRUE(std::holds_alternative<std::string>(plan)) << c.tool << " " << c.arguments << " was accepted";
    EXPECT_EQ(std::get<std::string>(plan), "bad_request: " + c.message + ". Next: correct the arguments and call again.");
  }
}

TEST(McpTools, EveryArgumentIsDescribedAndTheRulesBetweenThemAreStated) {
  for (const JSON& tool : toolDefinitions()) {
    const std::string name = *tool.find("name")->asString();
    for (const auto& [key, property] : *tool.find("inputSchema")->find("properties")->asObject()) {
      const JSON* description = property.find("description");
      ASSERT_TRUE(description && description->isString()) << name << "." << key;
      // Pixels and refs say what they count and which arguments they go with.
      const std::string& text = *description->asString();
      const bool pixels = tool.find("inputSchema")->find("properties")->find("x") != nullptr;
      const std::vector<std::string> needed = key == "x"   ? std::vector<std::string>{"needs y", "pixels"}
                                              : key == "y" ? std::vector<std::string>{"needs x", "pixels"}
                                              : key == "ref" && pixels ? std::vector<std::string>{"x with y"}
                                                                       : std::vector<std::string>{};
      for (const std::string& phrase : needed) EXPECT_NE(text.find(phrase), std::string::npos) << name << "." << key;
    }
  }
}

TEST(McpTools, CallsBecomeCommandsWithTheLaunchAllowList) {
  const McpOptions safe = allowing({"com.example.Notes", "com.example.Mail"}, {"com.example.Mail"}, true);
  struct Case {
    std::string tool;
    std::string arguments;
    const McpOptions& options;
    std::string cmd;
    std::string params;
  };
  const std::vector<Case> cases = {
      {"list_apps", "{}", notesOnly, "apps", "{}"},
      {"desktop_state", "{}", notesOnly, "facts", "{}"},
      {"app_info", R"({"app":"com.example.Notes"})", notesOnly, "app_info",
       R"({"allowedBundleIds":["com.example.Notes"],"app":"com.example.Notes"})"},
      {"open_app", R"({"app":"com.example.Notes"})", notesOnly, "open",
       R"({"allowedBundleIds":["com.example.Notes"],"bundleId":"com.example.Notes"})"},
      {"read_window", "{}", notesOnly, "read",
       R"({"allowedBundleIds":["com.example.Notes"],"maxChars":20000,"mode":"outline"})"},
      {"read_window", R"({"app":"com.example.Mail","mode":"text","maxChars":50})", safe, "read",
       R"({"allowedBundleIds":["com.example.Mail"],"fullControlBundleIds":["com.example.Mail"],"maxChars":50,"mode":"text","safeOnly":true})"},
      {"screenshot", "{}", notesOnly, "capture",
       R"({"allowedBundleIds":["com.example.Notes"],"maxBytes":750000,"maxEdge":1568,"maxPixels":1150000})"},
      {"click", R"({"ref":4,"count":2})", notesOnly, "click",
       R"({"allowedBundleIds":["com.example.Notes"],"count":2,"ref":4})"},
      {"click", R"({"x":784,"y":441,"button":"right"})", notesOnly, "click",
       R"({"allowedBundleIds":["com.example.Notes"],"button":"right","x":2400,"y":540})"},
      {"inspect", R"({"focused":true})", notesOnly, "inspect_focused", R"({"allowedBundleIds":["com.example.Notes"]})"},
      {"inspect", R"({"x":0,"y":0,"screenshot":3})", notesOnly, "inspect_at",
       R"({"allowedBundleIds":["com.example.Notes"],"x":1440,"y":0})"},
      {"type_text", R"({"text":"hi\n","ref":3,"submit":true})", notesOnly, "type",
       R"({"allowedBundleIds":["com.example.Notes"],"ref":3,"submit":true,"text":"hi\n"})"},
      {"press_key", R"({"key":"ctrl+s"})", notesOnly, "key", R"({"allowedBundleIds":["com.example.Notes"],"key":"ctrl+s"})"},
      {"scroll", R"({"direction":"down"})", notesOnly, "scroll",
       R"({"allowedBundleIds":["com.example.Notes"],"direction":"down"})"},
      {"drag", R"({"from":{"x":0,"y":0},"to":{"x":784,"y":441}})", notesOnly, "drag",
       R"({"allowedBundleIds":["com.example.Notes"],"from":{"x":1440,"y":0},"to":{"x":2400,"y":540}})"},
  };
  for (const Case& c : cases) {
    CallPlan plan = planCall(c.tool, JSON::parse(c.arguments), c.options, thirdScreenshot);
    ASSERT_TRUE(std::holds_alternative<PlannedCall>(plan)) << c.tool << ": " << std::get<std::string>(plan);
    const PlannedCall& call = std::get<PlannedCall>(plan);
    EXPECT_EQ(call.cmd, c.cmd) << c.tool << " " << c.arguments;
    EXPECT_EQ(JSON(call.params).write(), c.params) << c.tool << " " << c.arguments;
    const bool pixels = c.arguments.find("\"x\"") != std::string::npos;
    EXPECT_EQ(call.layoutHash.has_value(), pixels) << c.tool << " " << c.arguments;
  }
}

TEST(McpTools, AppsOutsideTheLaunchArgumentsAndPixelsWithoutAScreenshotAreErrorsThatSayWhatToDo) {
  const McpOptions none{};
  struct Case {
    std::string tool;
    std::string arguments;
    const McpOptions& options;
    bool withScreenshot;
    std::vector<std::string> phrases;
  };
  const std::vector<Case> cases = {
      {"read_window", R"({"app":"com.example.Mail"})", notesOnly, true,
       {"com.example.Mail is not an allowed application", "\"--allow\", \"com.example.Mail\"",
        "Allowed now: com.example.Notes"}},
      {"open_app", R"({"app":"com.example.Mail"})", notesOnly, true, {"com.example.Mail is not an allowed"}},
      {"read_window", "{}", none, true, {"no application is allowed yet", "\"--allow\", \"BUNDLE_ID\""}},
      {"press_key", R"({"key":"a"})", none, true, {"no application is allowed yet"}},
      {"screenshot", "{}", none, true, {"no application is allowed yet"}},
      {"click", R"({"x":1,"y":1})", notesOnly, false, {"no screenshot yet", "call screenshot first"}},
      {"drag", R"({"from":{"x":1,"y":1},"to":{"x":2,"y":2}})", notesOnly, false, {"no screenshot yet"}},
      {"click", R"({"x":1568,"y":1})", notesOnly, true, {"outside the latest screenshot", "1568x882"}},
      {"scroll", R"({"direction":"up","x":-1,"y":1})", notesOnly, true, {"outside the latest screenshot"}},
      // Pixels of an earlier screenshot may show something else now.
      {"click", R"({"x":1,"y":1,"screenshot":2})", notesOnly, true,
       {"stale_screenshot: screenshot 2 is not the latest; the latest is screenshot 3", "take a new screenshot"}},
      {"drag", R"({"from":{"x":1,"y":1},"to":{"x":2,"y":2},"screenshot":4})", notesOnly, true,
       {"screenshot 4 is not the latest"}},
      {"inspect", R"({"x":1,"y":1,"screenshot":1})", notesOnly, true, {"stale_screenshot"}},
      {"click", R"({"x":1,"y":1,"screenshot":1})", notesOnly, false, {"no screenshot yet"}},
  };
  for (const Case& c : cases) {
    const std::optional<Screenshot> screenshot = c.withScreenshot ? thirdScreenshot : std::nullopt;
    CallPlan plan = planCall(c.tool, JSON::parse(c.arguments), c.options, screenshot);
    ASSERT_TRUE(std::holds_alternative<std::string>(plan)) << c.tool << " " << c.arguments;
    for (const std::string& phrase : c.phrases) {
      EXPECT_NE(std::get<std::string>(plan).find(phrase), std::string::npos)
          << c.tool << ": " << std::get<std::string>(plan) << " lacks " << phrase;
    }
  }
  // Without --allow the tools that touch no application still work.
  EXPECT_TRUE(std::holds_alternative<PlannedCall>(planCall("list_apps", JSON::object(), none, std::nullopt)));
  EXPECT_TRUE(std::holds_alternative<PlannedCall>(planCall("desktop_state", JSON::object(), none, std::nullopt)));
}

TEST(McpTools, PixelsMapThroughTheRecordAndTheRecordReadsBack) {
  const ScreenshotRecord record = wideScreenshot();
  EXPECT_EQ(pointFromPixels(record, 0, 0), (Point{1440, 0}));
  EXPECT_EQ(pointFromPixels(record, 1568, 882), (Point{3360, 1080}));
  // A display of scale 2 captured at its point size: one pixel per point.
  const ScreenshotRecord retina(DisplayInfo{1, Rect{0, 0, 1440, 900}, 2}, PixelSize{1440, 900}, "h");
  EXPECT_EQ(pointFromPixels(retina, 100.5, 20), (Point{100.5, 20}));

  EXPECT_EQ(recordFrom(JSON::object({{"png", ""}, {"record", record.json()}})), record);
  EXPECT_EQ(recordFrom(JSON::object({{"png", ""}})), std::nullopt);
}

TEST(McpTools, LaunchOptions) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(parseMcpOptions({}), McpOptions{});
  McpOptions all = allowing({"a", "b"}, {"b"}, true);
  all.scenePath = "s.json";
  EXPECT_EQ(parseMcpOptions(Args{"--allow", "a", "--full-control", "b", "--allow", "a", "--safe-only", "--simulate", "s.json"}), all);
  McpOptions display;
  display.display = ":1";
  display.xauthority = "/run/user/1000/gdm/Xauthority";
  EXPECT_EQ(parseMcpOptions(Args{"--display", ":1", "--xauthority", "/run/user/1000/gdm/Xauthority"}), display);
  for (const Args& bad : {Args{"--allow"}, Args{"--allow", ""}, Args{"--verbose"}, Args{"a"},
                          Args{"--simulate", "a", "--simulate", "b"}, Args{"--display", ":1", "--display", ":2"},
                          Args{"--xauthority"}}) {
    EXPECT_EQ(parseMcpOptions(bad), std::nullopt) << bad.front();
  }
}

TEST(McpResults, FactsSummaryTellsFrontWindowPersonAndLock) {
  struct Case {
    std::string facts;
    std::string summary;
  };
  const std::vector<Case> cases = {
      {R"({"front":{"bundleId":"com.example.Notes","name":"Notes"},"window":"List","personInputAgoSec":1.25,"screenLocked":false})",
       "Desktop: front app Notes (com.example.Notes), window \"List\"; a person used the computer 1.2 s ago, so they "
       "may be working on it now; the screen is unlocked."},
      {R"({"personInputAgoSec":30,"screenLocked":true})",
       "Desktop: no front app; no input from a person in the last 5.0 s; the screen is locked."},
      // The last input was our own.
      {R"({"front":{"bundleId":"b","name":"B"},"screenLocked":false})",
       "Desktop: front app B (b); no input from a person in the last 5.0 s; the screen is unlocked."},
      // No display could be opened: nothing is known, least of all whether a person is there.
      {R"({"displays":[],"hidIdleSec":0,"personInputAgoSec":0,"screenLocked":false})",
       "Desktop: unknown, as the display cannot be reached."},
  };
  for (const Case& c : cases) EXPECT_EQ(factsSummary(JSON::parse(c.facts)), c.summary);
}

TEST(McpResults, FailuresAreErrorResultsWithCodeMessageAndNextStep) {
  const JSON facts = JSON::parse(R"({"screenLocked":false,"layoutHash":"x"})");
  struct Case {
    Response::Error error;
    std::vector<std::string> phrases;
  };
  const std::vector<Case> cases = {
      {{HelperError(HelperError::Code::staleRef, "[ref=3] is gone or changed: read the window again"), std::nullopt},
       {"stale_ref: [ref=3] is gone", "call read_window"}},
      {{HelperError(HelperError::Code::refused, "another app is in the way"),
        JSON::parse(R"({"code":"app_in_the_way","app":{"bundleId":"m","name":"Mail"}})")},
       {"refused: another app is in the way", "move Mail away"}},
      {{HelperError(HelperError::Code::refused, "typing there needs approval"),
        JSON::parse(R"({"code":"needs_approval","stage":"action"})")},
       {"--full-control"}},
      {{HelperError::badRequest("unknown key hyper+q"), std::nullopt}, {"bad_request: unknown key", "correct the arguments"}},
      {{HelperError(HelperError::Code::failed, "timed out"), std::nullopt}, {"failed: timed out", "read_window or screenshot"}},
  };
  for (const Case& c : cases) {
    const JSON result = toolResult("click", JSON::object(), Response{1, c.error, facts}, notesOnly, std::nullopt);
    EXPECT_EQ(*result.find("isError"), JSON(true));
    const std::string text = *result.find("content")->asArray()->at(0).find("text")->asString();
    for (const std::string& phrase : c.phrases) EXPECT_NE(text.find(phrase), std::string::npos) << text;
    EXPECT_NE(text.find("\nDesktop: "), std::string::npos) << text;
    EXPECT_EQ(*result.find("_meta")->find(factsMetaKey), facts);
    // Hosts that show only structuredContent read the same text there.
    if (const JSON* structured = result.find("structuredContent")) {
      EXPECT_EQ(*structured->find("text"), JSON(text));
    }
    EXPECT_EQ(result.find("structuredContent") != nullptr, c.error.refusal.has_value());
  }
}

TEST(McpResults, ScreenshotIsTextAndImageWithoutStructuredContent) {
  const JSON capture = JSON::object({{"png", "iVBOR"}, {"record", wideScreenshot().json()}});
  const JSON result = toolResult("screenshot", JSON::object(), Response{1, Response::Ok{capture}, JSON::object()}, notesOnly,
                                 thirdScreenshot);
  const JSON::Array& content = *result.find("content")->asArray();
  ASSERT_EQ(content.size(), 2u);
  EXPECT_EQ(*content[1].find("type"), JSON("image"));
  EXPECT_EQ(*content[1].find("data"), JSON("iVBOR"));
  EXPECT_EQ(*content[1].find("mimeType"), JSON("image/png"));
  const std::string text = *content[0].find("text")->asString();
  EXPECT_NE(text.find("Screenshot 3: display 2, 1568x882 pixels"), std::string::npos) << text;
  EXPECT_NE(text.find("with screenshot: 3"), std::string::npos) << text;
  EXPECT_NE(text.find("x 1440.0 to 3360.0"), std::string::npos) << text;
  // 1920 points over 1568 pixels: the scale to three significant digits.
  EXPECT_NE(text.find("(1 pixel = 1.22 screen points)"), std::string::npos) << text;
  EXPECT_EQ(result.find("structuredContent"), nullptr);
  EXPECT_EQ(result.find("isError"), nullptr);
}

TEST(McpResults, ListAppsMarksAllowedAndDropsIcons) {
  const JSON apps = JSON::parse(
      R"({"apps":[{"bundleId":"com.example.Notes","name":"Notes","active":true,"hidden":false,"icon":"data:"},
                  {"bundleId":"com.example.Mail","name":"Mail","active":false,"hidden":false}]})");
  const JSON result = toolResult("list_apps", JSON::object(), Response{1, Response::Ok{apps}, JSON::object()}, notesOnly,
                                 std::nullopt);
  EXPECT_EQ(result.find("structuredContent")->find("apps")->write(),
            R"([{"active":true,"allowed":true,"bundleId":"com.example.Notes","hidden":false,"name":"Notes"},)"
            R"({"active":false,"allowed":false,"bundleId":"com.example.Mail","hidden":false,"name":"Mail"}])");
  const std::string text = *result.find("content")->asArray()->at(0).find("text")->asString();
  EXPECT_EQ(*result.find("structuredContent")->find("text"), JSON(text));
  EXPECT_EQ(text.substr(0, text.find("\nDesktop")),
            "- Notes (com.example.Notes), in front, allowed\n- Mail (com.example.Mail), not allowed\n");
}

TEST(McpResults, EachAnswerNamesWhatItActedOn) {
  struct Case {
    std::string tool;
    std::string arguments;
    std::string result;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"open_app", R"({"app":"com.example.Notes"})", R"({"running":true,"front":true})",
       "Opened com.example.Notes; it is in front."},
      {"open_app", R"({"app":"com.example.Notes"})", R"({"running":true,"front":false})",
       "Opened com.example.Notes, but it did not come to the front: another window may be in its way."},
      {"open_app", R"({"app":"com.example.Notes"})", R"({"running":false,"front":false})",
       "com.example.Notes did not start: look at the desktop (list_apps) before the next step."},
      {"press_key", R"({"key":"ctrl+s"})", "{}", "Pressed ctrl+s."},
      {"click", R"({"ref":3})", R"({"kind":"checkbox","name":"Remember me","at":{"x":1,"y":2}})",
       "Clicked checkbox \"Remember me\"."},
      {"click", R"({"x":3,"y":4})", R"({"kind":"other","at":{"x":1,"y":2}})", "Clicked other."},
      {"scroll", R"({"direction":"down","ref":3})", R"({"at":{"x":1500,"y":20.5}})",
       "Scrolled down at x 1500.0, y 20.5 in screen points."},
      {"app_info", R"({"app":"com.example.Notes"})",
       R"({"found":true,"bundleId":"com.example.Notes","name":"Notes","running":true,"icon":"data:image/png;base64,iVBOR"})",
       "Notes (com.example.Notes) is running."},
      {"app_info", R"({"app":"com.example.Gone"})", R"({"found":false})", "No application com.example.Gone is installed or running."},
      {"inspect", R"({"ref":3})",
       R"({"kind":"text_field","name":"Name","role":"AXTextField","secure":false,"frame":{"x":10,"y":20.5,"width":100,"height":24},"app":{"bundleId":"com.example.Notes","name":"Notes"}})",
       "text_field \"Name\" (role AXTextField) at x 10.0, y 20.5, 100.0 wide and 24.0 high in screen points, outside "
       "screenshot 3, in Notes (com.example.Notes)."},
      // On the display of the latest screenshot: its frame in that screenshot's pixels too.
      {"inspect", R"({"x":196,"y":49})",
       R"({"kind":"button","name":"Save","role":"push button","secure":false,"frame":{"x":1680,"y":60,"width":120,"height":24},"app":{"bundleId":"com.example.Notes","name":"Notes"}})",
       "button \"Save\" (role push button) at x 1680.0, y 60.0, 120.0 wide and 24.0 high in screen points and x 196.0, "
       "y 49.0, 98.0 wide and 19.6 high in pixels of screenshot 3, in Notes (com.example.Notes)."},
  };
  for (const Case& c : cases) {
    const JSON result = toolResult(c.tool, JSON::parse(c.arguments), Response{1, Response::Ok{JSON::parse(c.result)}, std::nullopt},
                                   notesOnly, thirdScreenshot);
    EXPECT_EQ(*result.find("content")->asArray()->at(0).find("text"), JSON(c.text)) << c.tool << " " << c.result;
    EXPECT_EQ(result.write().find("base64"), std::string::npos) << c.tool;
  }
}

TEST(McpResults, NothingOfAnApplicationOutsideTheAllowListIsDescribed) {
  const JSON mailInFront = JSON::parse(
      R"({"front":{"bundleId":"com.example.Mail","name":"Mail"},"window":"Re: the secret plan","screenLocked":false})");
  const JSON element = JSON::parse(
      R"({"kind":"text_field","name":"Card number","role":"AXTextField","secure":false,"frame":{"x":1,"y":2,"width":3,"height":4},"app":{"bundleId":"com.example.Mail","name":"Mail"}})");
  for (const std::string tool : {"inspect", "desktop_state"}) {
    const JSON result = toolResult(tool, JSON::parse(R"({"focused":true})"),
                                   Response{1, Response::Ok{tool == "inspect" ? element : mailInFront}, mailInFront}, notesOnly,
                                   thirdScreenshot);
    const std::string text = *result.find("content")->asArray()->at(0).find("text")->asString();
    EXPECT_NE(text.find("Desktop: front app Mail (com.example.Mail);"), std::string::npos) << text;
    EXPECT_EQ(result.write().find("secret plan"), std::string::npos) << tool;
    if (tool == "inspect") {
      EXPECT_NE(text.find("Another application is there: Mail (com.example.Mail), which is not allowed"), std::string::npos);
      EXPECT_EQ(result.write().find("Card number"), std::string::npos) << result.write();
    }
  }
  // The allowed application's window is named.
  const JSON notesInFront = JSON::parse(
      R"({"front":{"bundleId":"com.example.Notes","name":"Notes"},"window":"Shopping","screenLocked":false})");
  const JSON errorText = *errorResult("refused", notesInFront, notesOnly).find("content")->asArray()->at(0).find("text");
  EXPECT_NE(errorText.asString()->find("window \"Shopping\""), std::string::npos) << errorText.write();
}

}  // namespace
}  // namespace quorl
