#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorl {

// Cuts a stream of bytes, arriving in pieces of any size, into lines at each byte 0x0A.
class LineSplitter {
 public:
  using OnLine = std::function<void(std::string_view line)>;

  // Appends bytes; calls onLine with each line they complete, without its 0x0A.
  void feed(std::string_view bytes, const OnLine& onLine);
  // At end of input: calls onLine with the bytes after the last 0x0A, if there are any.
  void finish(const OnLine& onLine);

 private:
  std::string pending_;
};

// Reads fd until end of input or a read error, handing each line to onLine (the bytes after the
// last 0x0A too, if any). Blocks the calling thread.
void readLines(int fd, const LineSplitter::OnLine& onLine);

}  // namespace quorl
