#include "protocol/line_loop.h"

#include <exception>
#include <utility>

#include "protocol/helper_error.h"
#include "protocol/line_splitter.h"
#include "protocol/refused.h"
#include "text/unicode_text.h"
#include "text/utf8.h"

namespace quorl {

LineLoop::LineLoop(RequestHandler& handler, Write write)
    : handler_(handler), write_(std::move(write)) {}

void LineLoop::run(int fd, const std::function<void()>& onEOF) {
  readLines(fd, [this](std::string_view bytes) { receive(decodeLossyUTF8(bytes)); });
  onEOF();
}

void LineLoop::receive(std::string_view line) {
  std::string_view text = trimWhiteSpace(line);
  if (text.empty()) return;

  Request request;
  try {
    request = Request::parse(text);
  } catch (const HelperError& error) {
    write_(Response{error.id.value_or(0), Response::Error{error, std::nullopt}, std::nullopt}.line());
    return;
  }

  if (request.cmd == "cancel") {
    write_(cancelLine(request).line());
    return;
  }

  submit(std::move(request), std::make_shared<Cancellation>(),
         [this](const Response& response) { write_(response.line()); });
}

void LineLoop::submit(Request request, std::shared_ptr<Cancellation> cancellation, Answer answer) {
  {
    std::lock_guard guard(lock_);
    open_.insert_or_assign(request.id, cancellation);
  }
  queue_.submit([this, request = std::move(request), cancellation = std::move(cancellation),
                 answer = std::move(answer)] { perform(request, *cancellation, answer); });
}

bool LineLoop::cancel(int64_t id) {
  std::shared_ptr<Cancellation> target;
  {
    std::lock_guard guard(lock_);
    if (auto entry = open_.find(id); entry != open_.end()) target = entry->second;
  }
  // The loop's lock is released before the flag's own lock is taken: the two never nest.
  if (target) target->cancel();
  return target != nullptr;
}

void LineLoop::drain() { queue_.drain(); }

Response LineLoop::cancelLine(const Request& request) {
  auto member = request.params.find("target");
  std::optional<int64_t> id = member == request.params.end() ? std::nullopt : member->second.asInt();
  const bool cancelled = id && cancel(*id);
  return Response{request.id, Response::Ok{JSON::object({{"cancelled", cancelled}})}, std::nullopt};
}

void LineLoop::perform(const Request& request, Cancellation& cancellation, const Answer& answer) {
  Response::Outcome outcome = this->outcome(request, cancellation);
  {
    std::lock_guard guard(lock_);
    open_.erase(request.id);
  }
  std::optional<JSON> facts;
  try {
    facts = handler_.facts();
  } catch (...) {
    // The outcome stands (the request may have acted already); the answer goes without facts.
  }
  answer(Response{request.id, std::move(outcome), std::move(facts)});
}

Response::Outcome LineLoop::outcome(const Request& request, Cancellation& cancellation) {
  using Code = HelperError::Code;
  if (cancellation.isCancelled()) return Response::Error{HelperError(Code::cancelled, "cancelled"), std::nullopt};
  try {
    return Response::Ok{handler_.handle(request, cancellation)};
  } catch (const HelperError& error) {
    return Response::Error{error, std::nullopt};
  } catch (const Refused& refused) {
    return Response::Error{HelperError(Code::refused, refused.message), refused.refusal};
  } catch (const std::exception& error) {
    return Response::Error{HelperError(Code::failed, error.what()), std::nullopt};
  } catch (...) {
    return Response::Error{HelperError(Code::failed, "unexpected error"), std::nullopt};
  }
}

}  // namespace quorl
