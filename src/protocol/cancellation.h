#pragma once

#include <mutex>

namespace quorl {

// The cancellation flag of one queued request: set by the reader thread when the host cancels
// the request, read by the request queue. Once set it stays set.
class Cancellation {
 public:
  bool isCancelled() const;
  void cancel();
  // Throws HelperError (cancelled, "cancelled") when the flag is set. Handlers call it at points
  // of their own choosing; it is the only way a running request notices cancellation.
  void check() const;

 private:
  mutable std::mutex lock_;
  bool cancelled_ = false;
};

}  // namespace quorl
