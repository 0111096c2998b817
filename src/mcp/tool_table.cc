#include "mcp/tool_table.h"

#include <algorithm>
#include <cstdio>

#include "mcp/tool_results.h"
#include "mcp/tools.h"

namespace quorl {
namespace {

using Plan = std::optional<std::string>;

// The plans: what each call's arguments become in the command's params.

Plan planAppInfo(Planner& p) {
  p.call.cmd = "app_info";
  p.copy("app");
  return std::nullopt;
}

Plan planOpen(Planner& p) {
  p.call.cmd = "open";
  p.copy("app", std::nullopt, "bundleId");
  return std::nullopt;
}

Plan planRead(Planner& p) {
  p.call.cmd = "read";
  p.copy("mode", JSON("outline"));
  p.copy("maxChars", JSON(20000));
  return std::nullopt;
}

Plan planCapture(Planner& p) {
  p.call.cmd = "capture";
  p.copy("maxEdge", JSON(defaultScreenshotEdge));
  p.call.params.emplace("maxPixels", screenshotMaxPixels);
  p.call.params.emplace("maxBytes", screenshotMaxPngBytes);
  return std::nullopt;
}

Plan planInspect(Planner& p) {
  const bool focused = p.has("focused") && *p.argument("focused")->asBool();
  if (int{p.has("ref")} + int{p.has("x")} + int{focused} != 1) {
    throw ArgumentError("inspect takes one of: ref, or x and y, or focused: true");
  }
  p.call.cmd = p.has("ref") ? "inspect" : p.has("x") ? "inspect_at" : "inspect_focused";
  p.copy("ref");
  return p.has("x") ? p.copyPixels() : std::nullopt;
}

Plan planClick(Planner& p) {
  if (p.has("ref") == p.has("x")) throw ArgumentError("click takes ref, or x and y, not both");
  p.call.cmd = "click";
  p.copy("ref");
  p.copy("button");
  p.copy("count");
  return p.has("x") ? p.copyPixels() : std::nullopt;
}

Plan planType(Planner& p) {
  p.call.cmd = "type";
  p.copy("ref");
  p.copy("text");
  p.copy("submit");
  return std::nullopt;
}

Plan planKey(Planner& p) {
  p.call.cmd = "key";
  p.copy("key");
  return std::nullopt;
}

Plan planScroll(Planner& p) {
  if (p.has("ref") && p.has("x")) throw ArgumentError("scroll takes ref, or x and y, or neither");
  p.call.cmd = "scroll";
  p.copy("ref");
  p.copy("direction");
  p.copy("amount");
  return p.has("x") ? p.copyPixels() : std::nullopt;
}

Plan planDrag(Planner& p) {
  p.call.cmd = "drag";
  if (Plan problem = p.copyPixels("from")) return problem;
  return p.copyPixels("to");
}

template <const char* cmd>
Plan noParams(Planner& p) {
  p.call.cmd = cmd;
  return std::nullopt;
}

// The answers: how each result reads.

std::string listAppsText(const JSON& apps) {
  std::string text;
  for (const JSON& app : *apps.asArray()) {
    text += "- " + appName(&app);
    if (const JSON* active = app.find("active"); active && active->asBool() == true) text += ", in front";
    text += app.find("allowed")->asBool() == true ? ", allowed" : ", not allowed";
    text += "\n";
  }
  return text.empty() ? "No applications are running.\n" : text;
}

ToolAnswer listApps(JSON result, const JSON&, const McpOptions& options, const std::optional<Screenshot>&) {
  JSON::Array apps;
  for (const JSON& app : *result.find("apps")->asArray()) {
    JSON entry = app;
    entry.asObject()->erase("icon");
    const std::string id = stringOr(app, "bundleId");
    entry.set("allowed", std::ranges::find(options.allowed, id) != options.allowed.end());
    apps.push_back(std::move(entry));
  }
  JSON list = JSON::object({{"apps", std::move(apps)}});
  return {listAppsText(*list.find("apps")), list, std::nullopt};
}

// "checkbox "Remember me"": what an element is, and its name when it has one.
std::string elementName(const JSON& element, std::string fallback) {
  std::string text = stringOr(element, "kind", std::move(fallback));
  if (const std::string name = stringOr(element, "name"); !name.empty()) text += " \"" + name + "\"";
  return text;
}

ToolAnswer appInfo(JSON result, const JSON& arguments, const McpOptions&, const std::optional<Screenshot>&) {
  // The icon is an image for people, hundreds of tokens of base64 for a model.
  result.asObject()->erase("icon");
  if (result.find("found")->asBool() != true) {
    return {"No application " + stringOr(arguments, "app") + " is installed or running.", result, std::nullopt};
  }
  const bool running = result.find("running")->asBool() == true;
  return {appName(&result) + (running ? " is running." : " is installed and not running."), result, std::nullopt};
}

ToolAnswer opened(JSON result, const JSON& arguments, const McpOptions&, const std::optional<Screenshot>&) {
  const std::string app = stringOr(arguments, "app");
  const bool running = result.find("running")->asBool() == true, front = result.find("front")->asBool() == true;
  std::string text = "Opened " + app + "; it is in front.";
  if (!running) text = app + " did not start: look at the desktop (list_apps) before the next step.";
  if (running && !front) text = "Opened " + app + ", but it did not come to the front: another window may be in its way.";
  return {text, result, std::nullopt};
}

// " and x 12.0, y 40.0, 300.0 wide and 24.0 high in pixels of screenshot 3": where a frame lies in
// the latest screenshot, so that the model can match it with what it sees; says so when the frame
// lies outside it, and nothing before the first screenshot. The pixel frame goes into the
// structured result as well.
std::string pixelFrame(JSON& result, const Rect& frame, const std::optional<Screenshot>& latest) {
  if (!latest) return "";
  const ScreenshotRecord& record = latest->record;
  if (frame.maxX() <= record.bounds.x || frame.x >= record.bounds.maxX() || frame.maxY() <= record.bounds.y ||
      frame.y >= record.bounds.maxY()) {
    return ", outside screenshot " + std::to_string(latest->id);
  }
  const Point from = pixelsFromPoint(record, {frame.x, frame.y});
  const Point to = pixelsFromPoint(record, {frame.maxX(), frame.maxY()});
  const Rect pixels{from.x, from.y, to.x - from.x, to.y - from.y};
  result.set("pixelFrame", JSON::object({{"screenshot", latest->id},
                                         {"x", pixels.x},
                                         {"y", pixels.y},
                                         {"width", pixels.width},
                                         {"height", pixels.height}}));
  return " and x " + decimal(pixels.x) + ", y " + decimal(pixels.y) + ", " + decimal(pixels.width) + " wide and " +
         decimal(pixels.height) + " high in pixels of screenshot " + std::to_string(latest->id);
}

ToolAnswer inspected(JSON result, const JSON&, const McpOptions& options, const std::optional<Screenshot>& latest) {
  // What lies at a point or has the focus may belong to an application the person did not allow:
  // this face tells only that it is there, as the screenshot shows it blank.
  if (const JSON* app = result.find("app"); app && !allowedApp(app, options)) {
    return {"Another application is there: " + appName(app) +
                ", which is not allowed, so nothing of it is described. Bring an allowed application to the "
                "front with open_app, or ask the person to allow this one.",
            std::nullopt, std::nullopt};
  }
  std::string text = elementName(result, "element");
  if (const JSON* role = result.find("role"); role && role->isString() && !role->asString()->empty()) {
    text += " (role " + *role->asString() + ")";
  }
  if (const JSON* frameValue = result.find("frame")) {
    const Rect frame{*frameValue->find("x")->asDouble(), *frameValue->find("y")->asDouble(),
                     *frameValue->find("width")->asDouble(), *frameValue->find("height")->asDouble()};
    text += " at x " + decimal(frame.x) + ", y " + decimal(frame.y) + ", " + decimal(frame.width) + " wide and " +
            decimal(frame.height) + " high in screen points" + pixelFrame(result, frame, latest);
  }
  if (const JSON* app = result.find("app")) text += ", in " + appName(app);
  if (result.find("secure")->asBool() == true) text += "; a password field: leave it to the person";
  return {text + ".", result, std::nullopt};
}

ToolAnswer reading(JSON result, const JSON&, const McpOptions&, const std::optional<Screenshot>&) {
  std::string text = stringOr(result, "outline", stringOr(result, "text"));
  if (const JSON* truncated = result.find("truncated"); truncated && truncated->asBool() == true) {
    text += "\n(cut short: pass a larger maxChars, or mode text)";
  }
  // The text is the whole answer: no structured copy of the outline.
  return {text, std::nullopt, std::nullopt};
}

// A scale such as 1.125 to three significant digits ("1.12"), not rounded to one decimal.
std::string significant(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

ToolAnswer screenshot(JSON result, const JSON&, const McpOptions&, const std::optional<Screenshot>& latest) {
  std::string text = "Screenshot.";
  // A capture with a record is made the latest screenshot before its answer, so `latest` is this one.
  if (latest && recordFrom(result)) {
    const ScreenshotRecord& record = latest->record;
    const Rect& b = record.bounds;
    const std::string id = std::to_string(latest->id);
    text = "Screenshot " + id + ": display " + std::to_string(record.displayId) + ", " +
           std::to_string(record.capturedW) + "x" + std::to_string(record.capturedH) +
           " pixels showing the screen area x " + decimal(b.x) + " to " + decimal(b.maxX()) + ", y " + decimal(b.y) +
           " to " + decimal(b.maxY()) + " (1 pixel = " + significant(b.width / static_cast<double>(record.capturedW)) +
           " screen points). Only allowed applications are drawn. Pass pixels of this image as x, y to click, "
           "scroll, drag and inspect, with screenshot: " + id + " so that they are refused once a newer screenshot "
           "is taken.";
  }
  if (const JSON* app = result.find("app")) text += " Front allowed app: " + appName(app) + ".";
  // No structured result: some hosts drop the image when there is one.
  return {text, std::nullopt, stringOr(result, "png")};
}

ToolAnswer clicked(JSON result, const JSON&, const McpOptions&, const std::optional<Screenshot>&) {
  return {"Clicked " + elementName(result, "the point") + ".", result, std::nullopt};
}

ToolAnswer typed(JSON result, const JSON&, const McpOptions&, const std::optional<Screenshot>&) {
  return {"Typed " + result.find("chars")->write() + " characters.", result, std::nullopt};
}

ToolAnswer pressed(JSON, const JSON& arguments, const McpOptions&, const std::optional<Screenshot>&) {
  return {"Pressed " + stringOr(arguments, "key") + ".", std::nullopt, std::nullopt};
}

ToolAnswer scrolled(JSON result, const JSON& arguments, const McpOptions&, const std::optional<Screenshot>&) {
  std::string text = "Scrolled " + stringOr(arguments, "direction");
  if (const JSON* at = result.find("at")) {
    text += " at x " + decimal(*at->find("x")->asDouble()) + ", y " + decimal(*at->find("y")->asDouble()) +
            " in screen points";
  }
  return {text + ".", result, std::nullopt};
}

ToolAnswer dragged(JSON, const JSON&, const McpOptions&, const std::optional<Screenshot>&) {
  return {"Dragged.", std::nullopt, std::nullopt};
}

ToolAnswer desktopNow(JSON result, const JSON&, const McpOptions& options, const std::optional<Screenshot>&) {
  return {"The desktop now.", shownFacts(std::move(result), options), std::nullopt};
}

constexpr char apps[] = "apps";
constexpr char facts[] = "facts";

}  // namespace

const std::vector<Tool>& toolTable() {
  static const std::vector<Tool> table = {
      {"list_apps", false,
       R"({"title": "List apps",
        "description": "Lists the running applications with their bundle ids, which one is in front, and whether this server may use each (allowed).",
        "inputSchema": {"type": "object", "properties": {}, "additionalProperties": false},
        "annotations": {"readOnlyHint": true, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}})",
       noParams<apps>, listApps},
      {"app_info", true,
       R"({"title": "App info",
        "description": "Describes one allowed application: its name, and whether it is installed and whether it runs.",
        "inputSchema": {"type": "object", "properties": {
            "app": {"type": "string", "minLength": 1, "description": "Bundle id of an allowed application."}},
          "required": ["app"], "additionalProperties": false},
        "annotations": {"readOnlyHint": true, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}})",
       planAppInfo, appInfo},
      {"open_app", true,
       R"({"title": "Open app",
        "description": "Opens an allowed application, or brings it to the front when it already runs.",
        "inputSchema": {"type": "object", "properties": {
            "app": {"type": "string", "minLength": 1, "description": "Bundle id of an allowed application."}},
          "required": ["app"], "additionalProperties": false},
        "annotations": {"readOnlyHint": false, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}})",
       planOpen, opened},
      {"read_window", true,
       R"({"title": "Read window",
        "description": "Reads the front window of an allowed application as an outline in which every actionable element carries [ref=N], or as plain text. Refs stay valid until the next read_window.",
        "inputSchema": {"type": "object", "properties": {
            "app": {"type": "string", "minLength": 1, "description": "Bundle id of an allowed application; default: the allowed application in front."},
            "mode": {"type": "string", "enum": ["outline", "text"], "description": "outline (default, with refs) or text."},
            "maxChars": {"type": "integer", "minimum": 1, "maximum": 200000, "description": "Longest answer in characters; default 20000."}},
          "additionalProperties": false},
        "annotations": {"readOnlyHint": true, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}})",
       planRead, reading},
      {"screenshot", true,
       R"({"title": "Screenshot",
        "description": "A PNG of the display that shows the allowed application in front; only allowed applications are drawn. Its text gives its id and how its pixels map to screen points. x and y of click, scroll, drag and inspect are pixels of the latest screenshot; pass its id as their screenshot argument so that pixels of an older one are refused.",
        "inputSchema": {"type": "object", "properties": {
            "app": {"type": "string", "minLength": 1, "description": "Bundle id of an allowed application to show; default: all allowed applications."},
            "maxEdge": {"type": "integer", "minimum": 200, "maximum": 1999, "description": "Longest side of the image in pixels; default 1568."}},
          "additionalProperties": false},
        "annotations": {"readOnlyHint": true, "destructiveHint": false, "idempotentHint": false, "openWorldHint": false}})",
       planCapture, screenshot},
      {"inspect", true,
       R"({"title": "Inspect element",
        "description": "Describes one element: by ref from read_window, at screenshot pixels x and y, or the focused one. Its frame is given in screen points and in pixels of the latest screenshot.",
        "inputSchema": {"type": "object", "properties": {
            "ref": {"type": "integer", "minimum": 1, "description": "A ref from the latest read_window. Give exactly one of ref, x with y, or focused."},
            "x": {"type": "number", "description": "Column in pixels of the latest screenshot, counted from its left edge; needs y. Give exactly one of ref, x with y, or focused."},
            "y": {"type": "number", "description": "Row in pixels of the latest screenshot, counted from its top edge; needs x."},
            "screenshot": {"type": "integer", "minimum": 1, "description": "Id of the screenshot whose pixels x and y are, from its text; goes with x and y. Pixels of a screenshot that is not the latest are refused. Default: the latest screenshot."},
            "focused": {"type": "boolean", "description": "true: the element with the keyboard focus. Give exactly one of ref, x with y, or focused."}},
          "additionalProperties": false},
        "annotations": {"readOnlyHint": true, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}})",
       planInspect, inspected},
      {"click", true,
       R"({"title": "Click",
        "description": "Clicks an element by ref from read_window, or the screenshot pixel x, y.",
        "inputSchema": {"type": "object", "properties": {
            "ref": {"type": "integer", "minimum": 1, "description": "A ref from the latest read_window. Give ref, or x with y, not both."},
            "x": {"type": "number", "description": "Column in pixels of the latest screenshot, counted from its left edge; needs y. Give ref, or x with y, not both."},
            "y": {"type": "number", "description": "Row in pixels of the latest screenshot, counted from its top edge; needs x."},
            "screenshot": {"type": "integer", "minimum": 1, "description": "Id of the screenshot whose pixels x and y are, from its text; goes with x and y. Pixels of a screenshot that is not the latest are refused. Default: the latest screenshot."},
            "button": {"type": "string", "enum": ["left", "right"], "description": "Mouse button; default left."},
            "count": {"type": "integer", "minimum": 1, "maximum": 3, "description": "Number of clicks: 2 for a double click; default 1."}},
          "additionalProperties": false},
        "annotations": {"readOnlyHint": false, "destructiveHint": true, "idempotentHint": false, "openWorldHint": true}})",
       planClick, clicked},
      {"type_text", true,
       R"({"title": "Type text",
        "description": "Types text exactly as given into the focused element, or into the element ref first focuses. Line breaks press Return.",
        "inputSchema": {"type": "object", "properties": {
            "text": {"type": "string", "description": "The text to type, as Unicode characters."},
            "ref": {"type": "integer", "minimum": 1, "description": "A text field ref from the latest read_window; default: the focused element."},
            "submit": {"type": "boolean", "description": "true: press Return afterwards; default false."}},
          "required": ["text"], "additionalProperties": false},
        "annotations": {"readOnlyHint": false, "destructiveHint": true, "idempotentHint": false, "openWorldHint": true}})",
       planType, typed},
      {"press_key", true,
       R"({"title": "Press key",
        "description": "Presses one key or combination, such as return, escape, tab, down, ctrl+s or ctrl+shift+t.",
        "inputSchema": {"type": "object", "properties": {
            "key": {"type": "string", "minLength": 1, "description": "Modifiers and a key joined by +."}},
          "required": ["key"], "additionalProperties": false},
        "annotations": {"readOnlyHint": false, "destructiveHint": true, "idempotentHint": false, "openWorldHint": true}})",
       planKey, pressed},
      {"scroll", true,
       R"({"title": "Scroll",
        "description": "Scrolls at an element by ref, at screenshot pixels x, y, or where the pointer is.",
        "inputSchema": {"type": "object", "properties": {
            "direction": {"type": "string", "enum": ["up", "down", "left", "right"], "description": "Which way the content moves into view."},
            "ref": {"type": "integer", "minimum": 1, "description": "A ref from the latest read_window to scroll at. Give ref, or x with y, or neither (where the pointer is), not both."},
            "x": {"type": "number", "description": "Column in pixels of the latest screenshot, counted from its left edge; needs y. Not together with ref."},
            "y": {"type": "number", "description": "Row in pixels of the latest screenshot, counted from its top edge; needs x."},
            "screenshot": {"type": "integer", "minimum": 1, "description": "Id of the screenshot whose pixels x and y are, from its text; goes with x and y. Pixels of a screenshot that is not the latest are refused. Default: the latest screenshot."},
            "amount": {"type": "integer", "minimum": 1, "maximum": 100, "description": "Distance in lines of text; default most of a page."}},
          "required": ["direction"], "additionalProperties": false},
        "annotations": {"readOnlyHint": false, "destructiveHint": false, "idempotentHint": false, "openWorldHint": true}})",
       planScroll, scrolled},
      {"drag", true,
       R"({"title": "Drag",
        "description": "Drags with the left button from one screenshot pixel to another.",
        "inputSchema": {"type": "object", "properties": {
            "from": {"type": "object", "properties": {"x": {"type": "number", "description": "Column in pixels, from the left edge."}, "y": {"type": "number", "description": "Row in pixels, from the top edge."}},
                     "required": ["x", "y"], "additionalProperties": false, "description": "Where the drag starts, in pixels of the latest screenshot."},
            "to": {"type": "object", "properties": {"x": {"type": "number", "description": "Column in pixels, from the left edge."}, "y": {"type": "number", "description": "Row in pixels, from the top edge."}},
                   "required": ["x", "y"], "additionalProperties": false, "description": "Where the drag ends, in pixels of the latest screenshot."},
            "screenshot": {"type": "integer", "minimum": 1, "description": "Id of the screenshot whose pixels from and to are, from its text. Pixels of a screenshot that is not the latest are refused. Default: the latest screenshot."}},
          "required": ["from", "to"], "additionalProperties": false},
        "annotations": {"readOnlyHint": false, "destructiveHint": true, "idempotentHint": false, "openWorldHint": true}})",
       planDrag, dragged},
      {"desktop_state", false,
       R"({"title": "Desktop state",
        "description": "What the desktop looks like now: front app and window, pointer, displays, lock state, secure input, permissions, and how long ago a person last used the computer.",
        "inputSchema": {"type": "object", "properties": {}, "additionalProperties": false},
        "annotations": {"readOnlyHint": true, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}})",
       noParams<facts>, desktopNow},
  };
  return table;
}

const Tool* findTool(std::string_view name) {
  const std::vector<Tool>& table = toolTable();
  auto row = std::ranges::find(table, name, &Tool::name);
  return row == table.end() ? nullptr : &*row;
}

void Planner::copy(std::string_view key, std::optional<JSON> fallback, std::string_view as) {
  const JSON* value = arguments.find(key);
  if (!value && !fallback) return;
  call.params.insert_or_assign(std::string(as.empty() ? key : as), value ? *value : std::move(*fallback));
}

std::optional<std::string> Planner::copyPixels(std::string_view key) {
  if (!screenshot) {
    return "no screenshot yet: x and y are pixels of the latest screenshot, so call screenshot first";
  }
  if (const JSON* named = argument("screenshot"); named && *named->asInt() != screenshot->id) {
    // Another screenshot's pixels may show something else at the same place now.
    return "stale_screenshot: screenshot " + named->write() + " is not the latest; the latest is screenshot " +
           std::to_string(screenshot->id) +
           ", and the same pixels may show something else there. Next: take a new screenshot and use its pixels, "
           "with its id.";
  }
  const ScreenshotRecord& record = screenshot->record;
  const JSON& at = key.empty() ? arguments : *arguments.find(key);
  const double x = *at.find("x")->asDouble();
  const double y = *at.find("y")->asDouble();
  if (x < 0 || y < 0 || x >= static_cast<double>(record.capturedW) || y >= static_cast<double>(record.capturedH)) {
    return std::string(key.empty() ? "x, y" : key) + " is outside the latest screenshot, which is " +
           std::to_string(record.capturedW) + "x" + std::to_string(record.capturedH) +
           " pixels: use pixels inside it, or take a new screenshot";
  }
  const Point point = pointFromPixels(record, x, y);
  if (key.empty()) {
    call.params.insert_or_assign("x", point.x);
    call.params.insert_or_assign("y", point.y);
  } else {
    call.params.insert_or_assign(std::string(key), toJSON(point));
  }
  call.layoutHash = record.layoutHash;
  return std::nullopt;
}

}  // namespace quorl
