#include <string>

#include "apps/sys.h"
#include "commands/capture.h"
#include "commands/request_params.h"
#include "commands/system_handler.h"
#include "protocol/helper_error.h"
#include "text/clean_line.h"

namespace quorl {

SystemHandler::SystemHandler(Platform platform)
    : platform_(platform),
      ax_(platform_.accessibility, platform_.workspace),
      poster_(platform_.input, platform_.clock),
      apps_(platform_) {}

// Names match exactly, letter case and spaces included.
const std::vector<SystemHandler::Command>& SystemHandler::commands() {
  using H = SystemHandler;
  using R = const Request&;
  using C = Cancellation&;
  static const std::vector<Command> table = {
      {"hello", false, [](H& h, R, C) { return h.hello(); }},
      {"facts", false, [](H& h, R, C) { return h.facts().value_or(JSON::object()); }},
      {"apps", false, [](H& h, R, C) { return h.apps_.list(); }},
      {"app_info", false, [](H& h, R r, C) { return h.appInfo(r); }},
      {"open", true, [](H& h, R r, C) { return h.apps_.open(requiredString(r, "bundleId")); }},
      {"activate", true, [](H& h, R r, C) { return h.apps_.activate(requiredString(r, "bundleId"), false); }},
      {"capture", false, [](H& h, R r, C c) { return capture(h.platform_, allowed(r), c, captureLimits(r)); }},
      {"read", false, [](H& h, R r, C c) { return h.read(r, c); }},
      {"inspect", true, [](H& h, R r, C) { return h.inspect(r); }},
      {"inspect_at", true, [](H& h, R r, C) { return h.inspectAt(r); }},
      {"inspect_focused", true, [](H& h, R, C) { return h.inspectFocused(); }},
      {"click", false, [](H& h, R r, C c) { return h.click(r, c); }},
      {"type", false, [](H& h, R r, C c) { return h.type(r, c); }},
      {"key", false, [](H& h, R r, C) { return h.key(r); }},
      {"scroll", false, [](H& h, R r, C c) { return h.scroll(r, c); }},
      {"drag", false, [](H& h, R r, C c) { return h.drag(r, c); }},
      {"forget", false, [](H& h, R, C) { return h.forget(); }},
      {"request_permission", false, [](H& h, R r, C) { return h.requestPermission(r); }},
  };
  return table;
}

JSON SystemHandler::handle(const Request& request, Cancellation& cancel) {
  for (const Command& command : commands()) {
    if (command.name != request.cmd) continue;
    if (command.gated) requireAccessibility();
    return command.run(*this, request, cancel);
  }
  throw HelperError(HelperError::Code::unknownCommand, "unknown command " + request.cmd);
}

JSON SystemHandler::hello() {
  return JSON::object({{"protocol", helperProtocolVersion},
                       {"os", Sys::osVersion(platform_.workspace)},
                       {"name", cleanLine(platform_.workspace.hostName(), 200)}});
}

JSON SystemHandler::appInfo(const Request& request) {
  std::optional<JSON> info = apps_.info(requiredString(request, "app"));
  if (!info || !info->isObject()) return JSON::object({{"found", false}});
  info->set("found", true);
  return *info;
}

// Every ref handed out so far goes stale and the facts lose the agent pointer; the pending read
// and the time of the last post stay.
JSON SystemHandler::forget() {
  ax_.forget();
  poster_.forgetPointer();
  return JSON::object();
}

JSON SystemHandler::requestPermission(const Request& request) {
  const JSON* value = param(request, "permission");
  const std::string* permission = value ? value->asString() : nullptr;
  if (permission && *permission == "accessibility") {
    return JSON::object({{"granted", platform_.accessibility.requestTrust()}});
  }
  if (permission && *permission == "screen_recording") {
    return JSON::object({{"granted", platform_.windowServer.requestScreenCapture()}});
  }
  throw HelperError::badRequest("permission must be accessibility or screen_recording", request.id);
}

}  // namespace quorl
