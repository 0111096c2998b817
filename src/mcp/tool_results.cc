#include "mcp/tool_results.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "mcp/tools.h"

namespace quorl {
namespace {

// Input from a person this recent means someone is at the computer right now.
constexpr double personRecentSec = 5;

std::string stringOr(const JSON& object, std::string_view key, std::string fallback = "") {
  const JSON* value = object.find(key);
  return value && value->isString() ? *value->asString() : fallback;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string appName(const JSON* app) {
  if (!app) return "";
  return stringOr(*app, "name") + " (" + stringOr(*app, "bundleId") + ")";
}

JSON textBlock(std::string text) { return JSON::object({{"type", "text"}, {"text", std::move(text)}}); }

// What to do after each kind of failure.
std::string nextStep(const HelperError& error, const std::optional<JSON>& refusal) {
  using Code = HelperError::Code;
  switch (error.code) {
    case Code::staleRef:
      return "call read_window for fresh refs, then try again";
    case Code::badRequest:
      return "correct the arguments and call again";
    case Code::permissionMissing:
      return "ask the person to grant the permission to quorl-computer";
    case Code::cancelled:
      return "call again if it is still wanted";
    case Code::unknownCommand:
    case Code::failed:
      return "look at the window again (read_window or screenshot) before the next step";
    case Code::refused:
      break;
  }
  const std::string code = refusal ? stringOr(*refusal, "code") : "";
  if (code == "no_app") return "open an allowed app with open_app, or ask the person to allow the app (--allow)";
  if (code == "app_in_the_way") {
    return "bring the allowed app to the front with open_app, or ask the person to move " +
           stringOr(refusal->find("app") ? *refusal->find("app") : JSON(), "name", "the other app") + " away";
  }
  if (code == "secure_field") return "leave passwords to the person; do not type into this field";
  if (code == "needs_approval") {
    return "ask the person to do this step, or to start the server with --full-control for the app";
  }
  if (code == "screen_locked") return "wait until the person unlocks the screen";
  if (code == "permission_missing") return "ask the person to grant quorl-computer the permission";
  return "ask the person";
}

std::string screenshotText(const JSON& result) {
  std::optional<ScreenshotRecord> record = recordFrom(result);
  if (!record) return "Screenshot.";
  const Rect& b = record->bounds;
  std::string text = "Screenshot of display " + std::to_string(record->displayId) + ", " +
                     std::to_string(record->capturedW) + "x" + std::to_string(record->capturedH) +
                     " pixels showing the screen area x " + number(b.x) + " to " + number(b.maxX()) + ", y " +
                     number(b.y) + " to " + number(b.maxY()) + " (1 pixel = " +
                     number(b.width / static_cast<double>(record->capturedW)) +
                     " screen points). Only allowed applications are drawn. Pass pixels of this image as x, y to "
                     "click, scroll, drag and inspect.";
  if (const JSON* app = result.find("app")) text += " Front allowed app: " + appName(app) + ".";
  return text;
}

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

// The sentence of what happened, and the structured result where it adds something.
std::pair<std::string, std::optional<JSON>> successText(std::string_view tool, JSON result,
                                                        const McpOptions& options) {
  if (tool == "list_apps") {
    JSON::Array apps;
    for (const JSON& app : *result.find("apps")->asArray()) {
      JSON entry = app;
      entry.asObject()->erase("icon");
      const std::string id = stringOr(app, "bundleId");
      entry.set("allowed", std::ranges::find(options.allowed, id) != options.allowed.end());
      apps.push_back(std::move(entry));
    }
    JSON list = JSON::object({{"apps", std::move(apps)}});
    return {listAppsText(*list.find("apps")), list};
  }
  if (tool == "read_window") {
    std::string text = stringOr(result, "outline", stringOr(result, "text"));
    if (const JSON* truncated = result.find("truncated"); truncated && truncated->asBool() == true) {
      text += "\n(cut short: pass a larger maxChars, or mode text)";
    }
    JSON::Object& members = *result.asObject();
    members.erase("outline");
    members.erase("text");
    return {text, result};
  }
  if (tool == "click") return {"Clicked " + stringOr(result, "kind", "the point") + ".", result};
  if (tool == "type_text") return {"Typed " + result.find("chars")->write() + " characters.", result};
  if (tool == "press_key") return {"Pressed the key.", std::nullopt};
  if (tool == "scroll") return {"Scrolled.", result};
  if (tool == "drag") return {"Dragged.", std::nullopt};
  if (tool == "open_app") return {"Opened " + appName(result.find("app")) + ".", result};
  if (tool == "desktop_state") return {"The desktop now.", result};
  return {result.write(), result};
}

}  // namespace

std::string factsSummary(const JSON& facts) {
  std::string line = "Desktop: ";
  const JSON* front = facts.find("front");
  line += front ? "front app " + appName(front) : "no front app";
  if (const JSON* window = facts.find("window"); window && window->isString()) {
    line += ", window \"" + *window->asString() + "\"";
  }
  const JSON* person = facts.find("personInputAgoSec");
  const std::optional<double> ago = person ? person->asDouble() : std::nullopt;
  if (ago && *ago < personRecentSec) {
    line += "; a person used the computer " + number(*ago) + " s ago, so they may be working on it now";
  } else {
    line += "; no input from a person in the last " + number(personRecentSec) + " s";
  }
  const JSON* locked = facts.find("screenLocked");
  line += locked && locked->asBool() == true ? "; the screen is locked." : "; the screen is unlocked.";
  return line;
}

JSON errorResult(std::string text, const std::optional<JSON>& facts) {
  if (facts) text += "\n" + factsSummary(*facts);
  JSON result = JSON::object({{"content", JSON::array({textBlock(std::move(text))})}, {"isError", true}});
  if (facts) result.set("_meta", JSON::object({{std::string(factsMetaKey), *facts}}));
  return result;
}

JSON toolResult(std::string_view tool, const Response& response, const McpOptions& options) {
  const std::string summary = response.facts ? "\n" + factsSummary(*response.facts) : "";
  if (const auto* failure = std::get_if<Response::Error>(&response.outcome)) {
    JSON answer = errorResult(std::string(wireString(failure->error.code)) + ": " + failure->error.message +
                                  ". Next: " + nextStep(failure->error, failure->refusal) + ".",
                              response.facts);
    if (failure->refusal) answer.set("structuredContent", JSON::object({{"refusal", *failure->refusal}}));
    return answer;
  }
  JSON answer;
  {
    const JSON& result = std::get<Response::Ok>(response.outcome).result;
    if (tool == "screenshot") {
      // No structuredContent here: some hosts drop the image when it is present.
      answer = JSON::object(
          {{"content", JSON::array({textBlock(screenshotText(result) + summary),
                                    JSON::object({{"type", "image"},
                                                  {"data", stringOr(result, "png")},
                                                  {"mimeType", "image/png"}})})}});
    } else {
      auto [text, structured] = successText(tool, result, options);
      answer = JSON::object({{"content", JSON::array({textBlock(text + summary)})}});
      if (structured) answer.set("structuredContent", std::move(*structured));
    }
  }
  if (response.facts) answer.set("_meta", JSON::object({{std::string(factsMetaKey), *response.facts}}));
  return answer;
}

}  // namespace quorl
