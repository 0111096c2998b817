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
    line += "; a person used the computer " + decimal(*ago) + " s ago, so they may be working on it now";
  } else {
    line += "; no input from a person in the last " + decimal(personRecentSec) + " s";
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

JSON toolResult(std::string_view tool, const JSON& arguments, const Response& response, const McpOptions& options) {
  const std::string summary = response.facts ? "\n" + factsSummary(*response.facts) : "";
  if (const auto* failure = std::get_if<Response::Error>(&response.outcome)) {
    JSON answer = errorResult(std::string(wireString(failure->error.code)) + ": " + failure->error.message +
                                  ". Next: " + nextStep(failure->error, failure->refusal) + ".",
                              response.facts);
    if (failure->refusal) answer.set("structuredContent", JSON::object({{"refusal", *failure->refusal}}));
    return answer;
  }
  ToolAnswer said = findTool(tool)->answer(std::get<Response::Ok>(response.outcome).result, arguments, options);
  JSON::Array content{textBlock(said.text + summary)};
  if (said.png) content.push_back(JSON::object({{"type", "image"}, {"data", std::move(*said.png)}, {"mimeType", "image/png"}}));
  JSON answer = JSON::object({{"content", JSON(std::move(content))}});
  if (said.data) answer.set("structuredContent", std::move(*said.data));
  if (response.facts) answer.set("_meta", JSON::object({{std::string(factsMetaKey), *response.facts}}));
  return answer;
}

}  // namespace quorl
