#include "protocol/line_splitter.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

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

void readLines(int fd, const LineSplitter::OnLine& onLine) {
  LineSplitter lines;
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    ssize_t count = ::read(fd, chunk.data(), chunk.size());
    if (count < 0 && errno == EINTR) continue;
    // A read error ends the input like end of file: there is nothing left to read from.
    if (count <= 0) break;
    lines.feed(std::string_view(chunk.data(), static_cast<size_t>(count)), onLine);
  }
  lines.finish(onLine);
}

}  // namespace quorl
