#pragma once

// Waiting, on the synchronous request queue, for asynchronous platform work.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

#include "platform/platform.h"
#include "protocol/helper_error.h"

namespace quorl {

// Where one asynchronous call leaves its outcome. Shared between the waiting caller and the
// completion callback, so that a callback that arrives after the caller gave up writes into a
// box that is still alive.
template <class T>
struct ResultBox {
  std::mutex lock;
  std::condition_variable signal;
  std::optional<Outcome<T>> result;
};

// Starts `work`, handing it a completion callback, and waits up to `timeout` seconds of `clock`
// for the outcome. Answers the value; throws HelperError (failed, "timed out") when the time runs
// out — the work is not stopped and its outcome is dropped — and the platform's error, as a
// std::runtime_error with its description, when the work failed.
template <class T>
T blocking(Clock& clock, double timeout, const std::function<void(std::function<void(Outcome<T>)>)>& work) {
  auto box = std::make_shared<ResultBox<T>>();
  work([box](Outcome<T> outcome) {
    std::lock_guard guard(box->lock);
    if (!box->result) box->result = std::move(outcome);
    box->signal.notify_all();
  });
  const double deadline = clock.now() + timeout;
  std::unique_lock lock(box->lock);
  while (!box->result) {
    const double remaining = deadline - clock.now();
    if (remaining <= 0) throw HelperError(HelperError::Code::failed, "timed out");
    clock.waitFor(box->signal, lock, remaining);
  }
  if (auto* error = std::get_if<PlatformError>(&*box->result)) throw std::runtime_error(error->message);
  return std::move(std::get<T>(*box->result));
}

}  // namespace quorl
