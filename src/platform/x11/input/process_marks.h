#pragma once

// Marks a process leaves on the root window (a CARDINAL property named PREFIX<pid>) for what it
// changed on the server and must undo: spare keys bound, keys and buttons held down. A process
// killed before it could undo them leaves its marks behind; the next one to start finds them and
// undoes what they name.

#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorl {

class ProcessMark {
 public:
  // The mark of this process with `prefix`.
  ProcessMark(xcb_connection_t* connection, std::string_view prefix);

  // Replaces the values of the mark (sent, not waited for); no values remove the mark.
  void set(const std::vector<uint32_t>& values);

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_atom_t atom_ = XCB_ATOM_NONE;
};

// The values of every mark with `prefix` whose process no longer runs, one list per mark; the
// marks themselves are removed.
std::vector<std::vector<uint32_t>> takeLeftoverMarks(xcb_connection_t* connection, std::string_view prefix);

}  // namespace quorl
