#include "protocol/line_splitter.h"

namespace quorl {

void LineSplitter::feed(std::string_view bytes, const OnLine& onLine) {
  // Only the new bytes are searched, so a long line arriving in many pieces is scanned once.
  size_t searchFrom = pending_.size();
  pending_.append(bytes);
  size_t start = 0;
  for (size_t end; (end = pending_.find('\n', searchFrom)) != std::string::npos;) {
    onLine(std::string_view(pending_).substr(start, end - start));
    start = end + 1;
    searchFrom = start;
  }
  pending_.erase(0, start);
}

void LineSplitter::finish(const OnLine& onLine) {
  if (!pending_.empty()) onLine(pending_);
  pending_.clear();
}

}  // namespace quorl
