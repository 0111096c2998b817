#pragma once

#include <functional>
#include <mutex>
#include <string_view>
#include <utility>

namespace quorl {

// The cancellation flag of one queued request: set by the reader thread when the host cancels
// the request, read by the request queue. Once set it stays set. It also carries the request's
// progress listener, since it is what every long-running command already holds.
class Cancellation {
 public:
  // Told, on the request queue, how a long-running command advances; faces that report progress
  // to their host set one.
  using ProgressListener = std::function<void(std::string_view message)>;

  Cancellation() = default;
  explicit Cancellation(ProgressListener onProgress) : onProgress_(std::move(onProgress)) {}

  bool isCancelled() const;
  void cancel();
  // Throws HelperError (cancelled, "cancelled") when the flag is set. Handlers call it at points
  // of their own choosing; it is the only way a running request notices cancellation.
  void check() const;
  // Passes a short sentence of how far the command has come to the listener, if there is one.
  void reportProgress(std::string_view message) const;

 private:
  mutable std::mutex lock_;
  bool cancelled_ = false;
  const ProgressListener onProgress_;
};

}  // namespace quorl
