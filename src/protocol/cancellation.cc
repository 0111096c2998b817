#include "protocol/cancellation.h"

#include "protocol/helper_error.h"

namespace quorl {

bool Cancellation::isCancelled() const {
  std::lock_guard guard(lock_);
  return cancelled_;
}

void Cancellation::cancel() {
  std::lock_guard guard(lock_);
  cancelled_ = true;
}

void Cancellation::check() const {
  if (isCancelled()) throw HelperError(HelperError::Code::cancelled, "cancelled");
}

void Cancellation::reportProgress(std::string_view message) const {
  if (onProgress_) onProgress_(message);
}

}  // namespace quorl
