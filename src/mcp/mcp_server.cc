#include "mcp/mcp_server.h"

#include <algorithm>
#include <array>
#include <utility>

#include "mcp/tool_results.h"
#include "mcp/tools.h"
#include "protocol/helper_error.h"
#include "protocol/line_splitter.h"
#include "text/unicode_text.h"
#include "text/utf8.h"

namespace quorl {
namespace {

// Handshake versions, latest first: an initialize that asks for another one gets the latest.
constexpr std::array<std::string_view, 3> handshakeVersions = {"2025-11-25", "2025-06-18", "2025-03-26"};
constexpr std::string_view protocolVersionKey = "io.modelcontextprotocol/protocolVersion";
constexpr std::string_view clientCapabilitiesKey = "io.modelcontextprotocol/clientCapabilities";
constexpr std::string_view serverInfoKey = "io.modelcontextprotocol/serverInfo";
// The tool list never changes while the process lives.
constexpr int64_t toolListTtlMs = 24 * 60 * 60 * 1000;

enum ErrorCode : int {
  parseError = -32700,
  invalidRequest = -32600,
  methodNotFound = -32601,
  invalidParams = -32602,
  internalError = -32603,
  unsupportedProtocolVersion = -32022,
};

JSON supportedVersions() {
  JSON::Array versions{JSON(statelessProtocolVersion)};
  for (std::string_view version : handshakeVersions) versions.emplace_back(version);
  return JSON(std::move(versions));
}

bool validId(const JSON& id) { return id.isString() || id.asInt().has_value(); }

}  // namespace

McpServer::McpServer(RequestHandler& engine, LineLoop::Write write, McpOptions options)
    : engine_(engine), write_(std::move(write)), options_(std::move(options)), loop_(*this, write_) {}

void McpServer::run(int fd, const std::function<void()>& onEOF) {
  readLines(fd, [this](std::string_view bytes) { receive(decodeLossyUTF8(bytes)); });
  onEOF();
}

void McpServer::drain() { loop_.drain(); }

void McpServer::receive(std::string_view line) {
  const std::string_view text = trimWhiteSpace(line);
  if (text.empty()) return;
  JSON message;
  try {
    message = JSON::parse(text);
  } catch (const JSONError& error) {
    writeError(nullptr, parseError, std::string("Parse error: ") + error.what());
    return;
  }
  const JSON* id = message.find("id");
  const JSON replyId = id && validId(*id) ? *id : JSON();
  const JSON* version = message.find("jsonrpc");
  if (!message.isObject() || !version || *version != JSON("2.0")) {
    writeError(replyId, invalidRequest, "Invalid Request: expected a JSON-RPC 2.0 object");
    return;
  }
  const JSON* method = message.find("method");
  if (!method && id && (message.find("result") || message.find("error"))) return;  // a reply: we ask nothing
  if (!method || !method->isString() || (id && !validId(*id))) {
    writeError(replyId, invalidRequest, "Invalid Request: needs a method name and an id that is a string or an integer");
    return;
  }
  const JSON* params = message.find("params");
  if (params && !params->isObject()) {
    if (id) writeError(*id, invalidParams, "Invalid params: params must be an object");
    return;
  }
  const JSON noParams = JSON::object();
  if (!id) {
    handleNotification(*method->asString(), params ? *params : noParams);
    return;
  }
  handleRequest(*id, *method->asString(), params ? *params : noParams);
}

void McpServer::handleNotification(const std::string& method, const JSON& params) {
  if (method != "notifications/cancelled") return;  // notifications/initialized and the rest need nothing
  const JSON* requestId = params.find("requestId");
  if (!requestId) return;
  int64_t queueId = 0;
  {
    std::lock_guard guard(lock_);
    auto entry = queueIds_.find(requestId->write());
    if (entry == queueIds_.end()) return;
    queueId = entry->second;
    calls_.at(queueId).cancelled = true;
  }
  loop_.cancel(queueId);
}

void McpServer::handleRequest(const JSON& id, const std::string& method, const JSON& params) {
  const JSON* meta = params.find("_meta");
  const JSON* version = meta ? meta->find(protocolVersionKey) : nullptr;
  const bool stateless = version != nullptr;
  if (stateless && *version != JSON(statelessProtocolVersion)) {
    writeError(id, unsupportedProtocolVersion, "Unsupported protocol version",
               JSON::object({{"supported", supportedVersions()}, {"requested", *version}}));
    return;
  }
  if (stateless && !meta->find(clientCapabilitiesKey)) {
    writeError(id, invalidParams, "Invalid params: _meta needs " + std::string(clientCapabilitiesKey));
    return;
  }

  if (method == "initialize") {
    const JSON* asked = params.find("protocolVersion");
    std::string chosen(handshakeVersions.front());
    if (asked && asked->isString() && std::ranges::find(handshakeVersions, *asked->asString()) != handshakeVersions.end()) {
      chosen = *asked->asString();
    }
    Call call;
    call.rpcId = id;
    enqueue(std::move(call), "hello", {}, [this, chosen](const Response&) {
      return JSON::object({{"protocolVersion", chosen},
                           {"capabilities", capabilities()},
                           {"serverInfo", serverInfo()},
                           {"instructions", instructions()}});
    });
  } else if (method == "server/discover") {
    Call call;
    call.rpcId = id;
    call.stateless = true;
    enqueue(std::move(call), "hello", {}, [this](const Response&) {
      return JSON::object({{"supportedVersions", supportedVersions()},
                           {"capabilities", capabilities()},
                           {"instructions", instructions()},
                           {"ttlMs", 0},
                           {"cacheScope", "private"},
                           {"_meta", JSON::object({{std::string(serverInfoKey), serverInfo()}})}});
    });
  } else if (method == "ping") {
    writeResult(id, JSON::object(), stateless);
  } else if (method == "tools/list" || method == "tools/call") {
    bool initialized = false;
    {
      std::lock_guard guard(lock_);
      initialized = initialized_;
    }
    if (!stateless && !initialized) {
      writeError(id, invalidParams,
                 "Invalid params: _meta needs " + std::string(protocolVersionKey) + ", or call initialize first");
    } else if (method == "tools/list") {
      JSON result = JSON::object({{"tools", toolDefinitions()}});
      if (stateless) result.set("ttlMs", toolListTtlMs).set("cacheScope", "public");
      writeResult(id, std::move(result), stateless);
    } else {
      callTool(id, params, stateless);
    }
  } else {
    writeError(id, methodNotFound, "Method not found: " + method);
  }
}

void McpServer::callTool(const JSON& id, const JSON& params, bool stateless) {
  const JSON* name = params.find("name");
  if (!name || !name->isString()) {
    writeError(id, invalidParams, "Invalid params: name is required");
    return;
  }
  const JSON* arguments = params.find("arguments");
  const JSON noArguments = JSON::object();
  std::optional<Screenshot> screenshot;
  {
    std::lock_guard guard(lock_);
    screenshot = screenshot_;
  }
  CallPlan plan;
  try {
    plan = planCall(*name->asString(), arguments ? *arguments : noArguments, options_, screenshot);
  } catch (const UnknownTool& error) {
    writeError(id, invalidParams, std::string("Invalid params: ") + error.what());
    return;
  }
  if (std::string* refusal = std::get_if<std::string>(&plan)) {
    // Through the queue all the same, for the facts that every result ends with.
    Call call;
    call.rpcId = id;
    call.tool = *name->asString();
    call.stateless = stateless;
    enqueue(std::move(call), "facts", {}, [this, text = std::move(*refusal)](const Response& response) {
      const bool reachable = !response.facts || !displayUnreachable(*response.facts);
      return errorResult(reachable ? text : displayUnreachableText(options_), response.facts, options_);
    });
    return;
  }
  PlannedCall& planned = std::get<PlannedCall>(plan);
  const JSON* meta = params.find("_meta");
  const JSON* token = meta ? meta->find("progressToken") : nullptr;
  Call call;
  call.rpcId = id;
  call.tool = *name->asString();
  call.stateless = stateless;
  if (token && (token->isString() || token->isNumber())) call.progressToken = *token;
  call.layoutHash = std::move(planned.layoutHash);
  const std::string tool = call.tool;
  enqueue(std::move(call), std::move(planned.cmd), std::move(planned.params),
          [this, tool, arguments = arguments ? *arguments : noArguments](const Response& response) {
            // A screenshot's result carries its record: its pixels are the ones later calls use.
            const auto* ok = std::get_if<Response::Ok>(&response.outcome);
            std::optional<ScreenshotRecord> record = ok ? recordFrom(ok->result) : std::nullopt;
            std::optional<Screenshot> latest;
            {
              std::lock_guard guard(lock_);
              if (record) screenshot_ = Screenshot{nextScreenshotId_++, std::move(*record)};
              latest = screenshot_;
            }
            return toolResult(tool, arguments, response, options_, latest);
          });
}

void McpServer::enqueue(Call call, std::string cmd, JSON::Object params,
                        std::function<JSON(const Response&)> finish) {
  int64_t queueId = 0;
  {
    std::lock_guard guard(lock_);
    queueId = nextQueueId_++;
    if (call.tool.empty()) initialized_ = initialized_ || !call.stateless;
    queueIds_.insert_or_assign(call.rpcId.write(), queueId);
    calls_.emplace(queueId, std::move(call));
  }
  auto cancellation =
      std::make_shared<Cancellation>([this, queueId](std::string_view message) { progress(queueId, message); });
  loop_.submit(Request{queueId, std::move(cmd), std::move(params)}, std::move(cancellation),
               [this, queueId, finish = std::move(finish)](const Response& response) {
                 Call call;
                 {
                   std::lock_guard guard(lock_);
                   auto entry = calls_.find(queueId);
                   call = std::move(entry->second);
                   calls_.erase(entry);
                   if (auto id = queueIds_.find(call.rpcId.write()); id != queueIds_.end() && id->second == queueId) {
                     queueIds_.erase(id);
                   }
                 }
                 // A cancelled call gets no answer at all.
                 if (call.cancelled) return;
                 if (call.tool.empty() && std::holds_alternative<Response::Ok>(response.outcome)) {
                   std::lock_guard guard(lock_);
                   hello_ = std::get<Response::Ok>(response.outcome).result;
                 }
                 writeResult(call.rpcId, finish(response), call.stateless);
               });
}

JSON McpServer::handle(const Request& request, Cancellation& cancel) {
  progress(request.id, "started");
  std::optional<std::string> expected;
  {
    std::lock_guard guard(lock_);
    expected = calls_.at(request.id).layoutHash;
  }
  if (expected) {
    const std::optional<JSON> now = engine_.facts();
    const JSON* hash = now ? now->find("layoutHash") : nullptr;
    if (!hash || *hash != JSON(*expected)) {
      throw HelperError(HelperError::Code::failed,
                        "the display layout changed since the latest screenshot, so its pixels no longer match the "
                        "screen: take a new screenshot and use its pixels");
    }
  }
  return engine_.handle(request, cancel);
}

std::optional<JSON> McpServer::facts() { return engine_.facts(); }

void McpServer::progress(int64_t queueId, std::string_view message) {
  JSON notification;
  {
    std::lock_guard guard(lock_);
    auto entry = calls_.find(queueId);
    if (entry == calls_.end() || entry->second.cancelled || !entry->second.progressToken) return;
    Call& call = entry->second;
    notification = JSON::object({{"jsonrpc", "2.0"},
                                 {"method", "notifications/progress"},
                                 {"params", JSON::object({{"progressToken", *call.progressToken},
                                                          {"progress", ++call.progress},
                                                          {"message", call.tool + ": " + std::string(message)}})}});
  }
  writeMessage(notification);
}

JSON McpServer::serverInfo() const {
  JSON info = JSON::object({{"name", "quorl-computer"}, {"version", QUORL_VERSION}});
  std::lock_guard guard(lock_);
  if (hello_) {
    const JSON* host = hello_->find("name");
    const JSON* os = hello_->find("os");
    std::string title = "quorl-computer";
    if (host && host->isString() && !host->asString()->empty()) title += " on " + *host->asString();
    if (os && os->isObject()) {
      std::string version;
      for (std::string_view part : {"major", "minor", "patch"}) {
        const JSON* number = os->find(part);
        version += (version.empty() ? "" : ".") + (number ? number->write() : "0");
      }
      title += " (system " + version + ")";
    }
    info.set("title", std::move(title));
  }
  return info;
}

JSON McpServer::capabilities() const { return JSON::object({{"tools", JSON::object({{"listChanged", false}})}}); }

std::string McpServer::instructions() const {
  std::string allowed;
  for (const std::string& id : options_.allowed) allowed += (allowed.empty() ? "" : ", ") + id;
  return "Controls this computer's desktop for the person who started it. read_window reads an application "
         "window as an outline in which each actionable element has [ref=N]; click, type_text, scroll and inspect "
         "take those refs, which stay valid until the next read_window. screenshot shows the screen; x and y of "
         "click, scroll, drag and inspect are pixels of the latest screenshot, whose id they take as screenshot "
         "(pixels of an older one are refused). The allow-list is set by the person "
         "when the server starts (--allow) and cannot be changed through tools; only allowed applications can be "
         "read, captured or given input, and input is refused while another application is in the way, in "
         "password fields and while the screen is locked. Every result ends with a line about the desktop: if a "
         "person is using the computer, pause. Allowed: " +
         (allowed.empty() ? std::string("none (every tool but list_apps and desktop_state will say how to allow one)")
                          : allowed) +
         (options_.safeOnly ? ". Safe-only mode: only harmless input goes through; the rest needs the person." : ".");
}

void McpServer::writeResult(const JSON& id, JSON result, bool stateless) {
  if (stateless) result.set("resultType", "complete");
  writeMessage(JSON::object({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}));
}

void McpServer::writeError(const JSON& id, int code, std::string message, std::optional<JSON> data) {
  JSON error = JSON::object({{"code", code}, {"message", std::move(message)}});
  if (data) error.set("data", std::move(*data));
  writeMessage(JSON::object({{"jsonrpc", "2.0"}, {"id", id}, {"error", std::move(error)}}));
}

void McpServer::writeMessage(const JSON& message) {
  std::string text;
  try {
    text = message.write();
  } catch (const JSONError&) {
    const JSON* id = message.find("id");
    text = JSON::object({{"jsonrpc", "2.0"},
                         {"id", id ? *id : JSON()},
                         {"error", JSON::object({{"code", internalError}, {"message", "Internal error: unwritable answer"}})}})
               .write();
  }
  write_(text);
}

}  // namespace quorl
