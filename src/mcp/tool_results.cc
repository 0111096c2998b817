#include "mcp/tool_results.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "mcp/tool_table.h"

namespace quorl {
namespace {

// Input from a person this recent means someone is at the computer right now.
constexpr double personRecentSec = 5;

JSON textBlock(std::string text) { return JSON::object({{"type", "text"}, {"text", std::move(text)}}); }

// A CallToolResult. Several hosts give the model structuredContent instead of the content
// whenever it is there, so structured data carries the whole text as well.
JSON resultOf(std::string text, bool isError, std::optional<JSON> data, const std::optional<JSON>& facts,
              std::optional<std::string> png = std::nullopt) {
  JSON::Array content{textBlock(text)};
  if (png) content.push_back(JSON::object({{"type", "image"}, {"data", std::move(*png)}, {"mimeType", "image/png"}}));
  JSON result = JSON::object({{"content", JSON(std::move(content))}});
  if (isError) result.set("isError", true);
  if (data) result.set("structuredContent", std::move(data->set("text", std::move(text))));
  if (facts) result.set("_meta", JSON::object({{std::string(factsMetaKey), *facts}}));
  return result;
}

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

}  // namespace

std::string stringOr(const JSON& object, std::string_view key, std::string fallback) {
  const JSON* value = object.find(key);
  return value && value->isString() ? *value->asString() : fallback;
}

std::string decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string appName(const JSON* app) {
  if (!app) return "";
  return stringOr(*app, "name") + " (" + stringOr(*app, "bundleId") + ")";
}

bool allowedApp(const JSON* app, const McpOptions& options) {
  const std::string id = app ? stringOr(*app, "bundleId") : "";
  return std::ranges::find(options.allowed, id) != options.allowed.end();
}

std::optional<JSON> shownFacts(std::optional<JSON> facts, const McpOptions& options) {
  if (facts && facts->asObject() && !allowedApp(facts->find("front"), options)) facts->asObject()->erase("window");
  return facts;
}

bool displayUnreachable(const JSON& facts) {
  const JSON* displays = facts.find("displays");
  return displays && displays->asArray() && displays->asArray()->empty();
}

std::string displayUnreachableText(const McpOptions& options) {
  std::string found;
  for (const std::string& line : options.environment) found += (found.empty() ? "" : "; ") + line;
  return "failed: the display cannot be reached, so nothing on the desktop can be read or done" +
         (found.empty() ? std::string() : " (" + found + ")") +
         ". Next: ask the person to add DISPLAY and XAUTHORITY to this server's env in the host configuration, "
         "for example \"env\": {\"DISPLAY\": \":0\", \"XAUTHORITY\": \"/run/user/1000/gdm/Xauthority\"}, or to start "
         "it with --display and --xauthority, and to restart it.";
}

std::string factsSummary(const JSON& facts) {
  if (displayUnreachable(facts)) return "Desktop: unknown, as the display cannot be reached.";
  std::string line = "Desktop: ";
  const JSON* front = facts.find("front");
  line += front ? "front app " + appName(front) : "no front app";
  if (const JSON* window = facts.find("window"); window && window->isString()) {
    line += ", window \"" + *window->asString() + "\"";
  }
  const JSON* person = facts.find("personInputAgoSec");
  const std::optional<double> ago = person ? person->asDouble() : std::nullopt;
  if (ago && *ago < personRecentSec) {
    line += "; a person used the computer " + decimal(*ago) + " s ago, so they may be working on it now";
  } else {
    line += "; no input from a person in the last " + decimal(personRecentSec) + " s";
  }
  const JSON* locked = facts.find("screenLocked");
  line += locked && locked->asBool() == true ? "; the screen is locked." : "; the screen is unlocked.";
  return line;
}

JSON errorResult(std::string text, const std::optional<JSON>& allFacts, const McpOptions& options,
                 std::optional<JSON> data) {
  const std::optional<JSON> facts = shownFacts(allFacts, options);
  if (facts) text += "\n" + factsSummary(*facts);
  return resultOf(std::move(text), true, std::move(data), facts);
}

JSON toolResult(std::string_view tool, const JSON& arguments, const Response& response, const McpOptions& options,
                const std::optional<Screenshot>& latest) {
  if (response.facts && displayUnreachable(*response.facts)) {
    return errorResult(displayUnreachableText(options), response.facts, options);
  }
  if (const auto* failure = std::get_if<Response::Error>(&response.outcome)) {
    std::optional<JSON> data;
    if (failure->refusal) data = JSON::object({{"refusal", *failure->refusal}});
    return errorResult(std::string(wireString(failure->error.code)) + ": " + failure->error.message +
                           ". Next: " + nextStep(failure->error, failure->refusal) + ".",
                       response.facts, options, std::move(data));
  }
  ToolAnswer said = findTool(tool)->answer(std::get<Response::Ok>(response.outcome).result, arguments, options, latest);
  const std::optional<JSON> facts = shownFacts(response.facts, options);
  const std::string summary = facts ? "\n" + factsSummary(*facts) : "";
  return resultOf(said.text + summary, false, std::move(said.data), facts, std::move(said.png));
}

}  // namespace quorl
