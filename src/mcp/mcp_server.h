#pragma once

// The MCP face: JSON-RPC 2.0 lines on standard input and output. Tool calls become requests on
// the line loop's queue, run by the same handler as the JSON-lines face; their responses become
// tool results. Both protocol eras are served on the same input: the initialize handshake, and
// the stateless era in which every request names its version in _meta.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "mcp/launch_options.h"
#include "mcp/tool_table.h"
#include "protocol/json.h"
#include "protocol/line_loop.h"
#include "protocol/request_handler.h"

namespace quorl {

inline constexpr std::string_view statelessProtocolVersion = "2026-07-28";

class McpServer : private RequestHandler {
 public:
  McpServer(RequestHandler& engine, LineLoop::Write write, McpOptions options);

  // Reads fd until end of input, then calls onEOF at once (queued calls go unanswered).
  void run(int fd, const std::function<void()>& onEOF);
  // Handles one line: answers it at once or queues its work.
  void receive(std::string_view line);
  // Returns when every call queued before has been answered.
  void drain();

 private:
  // A tools/call (or a handshake that needs the engine) on its way through the queue.
  struct Call {
    JSON rpcId;
    std::string tool;
    bool stateless = false;
    std::optional<JSON> progressToken;
    int progress = 0;
    std::optional<std::string> layoutHash;
    bool cancelled = false;
  };

  // The queue's side: runs each request through the engine, reporting progress and checking
  // that screenshot pixels still mean what they meant.
  JSON handle(const Request& request, Cancellation& cancel) override;
  std::optional<JSON> facts() override;

  void handleRequest(const JSON& id, const std::string& method, const JSON& params);
  void handleNotification(const std::string& method, const JSON& params);
  void callTool(const JSON& id, const JSON& params, bool stateless);
  // Queues a command whose response `finish` turns into the JSON-RPC result.
  void enqueue(Call call, std::string cmd, JSON::Object params,
               std::function<JSON(const Response&)> finish);
  void progress(int64_t queueId, std::string_view message);
  JSON serverInfo() const;
  JSON capabilities() const;
  std::string instructions() const;

  void writeResult(const JSON& id, JSON result, bool stateless);
  void writeError(const JSON& id, int code, std::string message, std::optional<JSON> data = std::nullopt);
  void writeMessage(const JSON& message);

  RequestHandler& engine_;
  const LineLoop::Write write_;
  const McpOptions options_;

  mutable std::mutex lock_;
  // Set by the first initialize: requests without a version in _meta are then of the handshake era.
  bool initialized_ = false;
  // Filled from the engine's "hello" answer the first time a handshake needs it.
  std::optional<JSON> hello_;
  // The latest screenshot; ids count up from 1 so that an earlier one's pixels are known as such.
  std::optional<Screenshot> screenshot_;
  int64_t nextScreenshotId_ = 1;
  int64_t nextQueueId_ = 1;
  std::map<int64_t, Call> calls_;
  // JSON-RPC id, as its JSON text, to the queue id: notifications/cancelled names the former.
  std::map<std::string, int64_t> queueIds_;

  // Last, so that it is destroyed first: its jobs use the members above.
  LineLoop loop_;
};

}  // namespace quorl
