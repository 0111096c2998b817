#pragma once

// A connection to sway's IPC socket (the i3 IPC protocol): one request and its reply at a time,
// or, once subscribed, a stream of events.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/json.h"

namespace quorl {

// The message types this backend sends, and the event types it subscribes to (the high bit set).
enum class SwayMessage : uint32_t {
  runCommand = 0,
  subscribe = 2,
  getOutputs = 3,
  getTree = 4,
  getSeats = 101,
  windowEvent = 0x80000003,
};

// The socket of the sway this process runs under: $SWAYSOCK; empty when it is not set.
std::string swaySocketPath();

class SwayIpc {
 public:
  // Connects to the socket at `path`; null when it cannot be reached.
  static std::unique_ptr<SwayIpc> open(const std::string& path);
  ~SwayIpc();
  // Whether the connection broke; a broken one answers nothing more.
  bool broken() const { return broken_; }
  SwayIpc(const SwayIpc&) = delete;
  SwayIpc& operator=(const SwayIpc&) = delete;

  // Sends one message and answers its reply's JSON; absent when the connection broke, the reply
  // is of another type or not JSON. A reply that does not come in time breaks the connection:
  // every later call fails, and the owner connects again.
  std::optional<JSON> request(SwayMessage type, std::string_view payload = {});
  // Runs one command ("[con_id=7] focus"); answers whether sway ran it without error.
  bool command(std::string_view text);
  // Subscribes this connection to the named events (["window"]); afterwards it only reads events.
  bool subscribe(const JSON& events);
  // The next event that arrives within `timeoutSeconds`, with its type; absent when none came.
  struct Event {
    SwayMessage type;
    JSON body;
  };
  std::optional<Event> nextEvent(double timeoutSeconds);

 private:
  explicit SwayIpc(int fd) : fd_(fd) {}
  bool send(SwayMessage type, std::string_view payload);
  // One whole message that begins within `timeoutMs`; absent when the connection broke or
  // nothing came.
  std::optional<Event> receive(int timeoutMs);

  int fd_;
  bool broken_ = false;
};

}  // namespace quorl
