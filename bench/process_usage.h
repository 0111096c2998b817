#pragma once

// What the kernel counts for a benchmark's own process and its children, which holds when the
// machine is busy with other work (wall time then says little).

#include <sys/resource.h>

namespace quorl::bench {

// Page faults of this process so far: on a VM each costs microseconds, and fresh memory the size
// of a screenshot costs one a page.
inline double pageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// CPU time in milliseconds (user and system) of the child processes waited for so far: what a
// whole process cost.
inline double childCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace quorl::bench
