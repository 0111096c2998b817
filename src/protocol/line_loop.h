#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "protocol/cancellation.h"
#include "protocol/request.h"
#include "protocol/request_handler.h"
#include "protocol/response.h"
#include "protocol/serial_queue.h"

namespace quorl {

// The spine of the process: reads request lines, answers malformed lines and "cancel" at once,
// and runs every other request, one at a time and in arrival order, on the request queue
// through the handler. Each finished request is answered with the handler's facts.
class LineLoop {
 public:
  // Emits one response line, without its newline. Called from the reader thread and from the
  // request queue: it must be safe to call from any thread, keep each line whole, and not throw.
  using Write = std::function<void(std::string_view line)>;

  static constexpr std::string_view queueLabel = "quorl-computer.requests";

  LineLoop(RequestHandler& handler, Write write);

  // Reads fd until end of input (or a read error), handing each line to receive, then calls
  // onEOF at once, without waiting for queued or running requests. Blocks the calling thread.
  void run(int fd, const std::function<void()>& onEOF);
  // Handles one line of text: returns as soon as it is answered or queued.
  void receive(std::string_view line);
  // Gets the response of a queued request, on the request queue; must not throw.
  using Answer = std::function<void(Response)>;
  // Queues a request that came through another face: it runs like a request line, and answer
  // receives its response in place of a written line.
  void submit(Request request, std::shared_ptr<Cancellation> cancellation, Answer answer);
  // Sets the cancellation flag of the queued or running request with this id; false when there
  // is none.
  bool cancel(int64_t id);
  // Returns when every request queued before the call has been answered.
  void drain();

 private:
  // The answer to a "cancel" line.
  Response cancelLine(const Request& request);
  void perform(const Request& request, Cancellation& cancellation, const Answer& answer);
  Response::Outcome outcome(const Request& request, Cancellation& cancellation);

  RequestHandler& handler_;
  const Write write_;
  std::mutex lock_;
  // The requests queued or running, by id; a later request with the same id replaces the entry.
  std::map<int64_t, std::shared_ptr<Cancellation>> open_;
  // Last, so that it is destroyed first: its jobs use the members above.
  SerialQueue queue_{std::string(queueLabel)};
};

}  // namespace quorl
