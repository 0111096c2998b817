#include <string>

#include "apps/sys.h"
#include "commands/capture.h"
#include "commands/request_params.h"
#include "commands/system_handler.h"
#include "protocol/helper_error.h"
#include "protocol/refused.h"
#include "text/clean_line.h"

namespace quorl {

SystemHandler::SystemHandler(Platform platform)
    : platform_(platform),
      ax_(platform_.accessibility, platform_.workspace),
      poster_(platform_.input, platform_.clock),
      apps_(platform_) {}

// Names match exactly, letter case and spaces included. The screen capture checks its own
// permission and the lock after reading its parameters, so it passes no gate here.
const std::vector<SystemHandler::Command>& SystemHandler::commands() {
  using H = SystemHandler;
  static const std::vector<Command> table = {
      {"hello", Gate::none, &H::hello},
      {"facts", Gate::none, &H::snapshot},
      {"apps", Gate::none, &H::listApps},
      {"app_info", Gate::none, &H::appInfo},
      {"open", Gate::accessibility, &H::open},
      {"activate", Gate::accessibility, &H::activate},
      {"capture", Gate::none, &H::captureScreen},
      {"read", Gate::accessibility, &H::read},
      {"inspect", Gate::accessibility, &H::inspect},
      {"inspect_at", Gate::accessibility, &H::inspectAt},
      {"inspect_focused", Gate::accessibility, &H::inspectFocused},
      {"click", Gate::inputReady, &H::click},
      {"type", Gate::inputReady, &H::type},
      {"key", Gate::inputReady, &H::key},
      {"scroll", Gate::inputReady, &H::scroll},
      {"drag", Gate::inputReady, &H::drag},
      {"forget", Gate::none, &H::forget},
      {"request_permission", Gate::none, &H::requestPermission},
  };
  return table;
}

JSON SystemHandler::handle(const Request& request, Cancellation& cancel) {
  for (const Command& command : commands()) {
    if (command.name != request.cmd) continue;
    passGate(command.gate);
    return (this->*command.run)(request, cancel);
  }
  throw HelperError(HelperError::Code::unknownCommand, "unknown command " + request.cmd);
}

void SystemHandler::passGate(Gate gate) {
  if (gate == Gate::none) return;
  if (!platform_.accessibility.isTrusted()) {
    throw Refused(Refusal::permissionMissing("accessibility"), "Accessibility is off");
  }
  if (gate == Gate::inputReady &&
      Sys::screenLocked(platform_.windowServer, platform_.workspace, platform_.mainThread)) {
    throw Refused(Refusal::screenLocked(), "the screen is locked");
  }
}

JSON SystemHandler::hello(const Request&, const Cancellation&) {
  return JSON::object({{"protocol", helperProtocolVersion},
                       {"version", QUORL_VERSION},
                       {"os", Sys::osVersion(platform_.workspace)},
                       {"name", cleanLine(platform_.workspace.hostName(), 200)}});
}

JSON SystemHandler::snapshot(const Request&, const Cancellation&) { return facts().value_or(JSON::object()); }

JSON SystemHandler::listApps(const Request&, const Cancellation&) { return apps_.list(); }

JSON SystemHandler::appInfo(const Request& request, const Cancellation&) {
  std::optional<JSON> info = apps_.info(requiredString(request, "app"));
  if (!info || !info->isObject()) return JSON::object({{"found", false}});
  info->set("found", true);
  return *info;
}

// Every ref handed out so far goes stale and the facts lose the agent pointer; the pending read
// and the time of the last post stay.
JSON SystemHandler::open(const Request& request, const Cancellation&) {
  return apps_.open(requiredString(request, "bundleId"));
}

JSON SystemHandler::activate(const Request& request, const Cancellation&) {
  return apps_.activate(requiredString(request, "bundleId"), false);
}

JSON SystemHandler::captureScreen(const Request& request, const Cancellation& cancel) {
  return capture(platform_, allowed(request), cancel, captureLimits(request));
}

JSON SystemHandler::forget(const Request&, const Cancellation&) {
  ax_.forget();
  poster_.forgetPointer();
  return JSON::object();
}

JSON SystemHandler::requestPermission(const Request& request, const Cancellation&) {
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
