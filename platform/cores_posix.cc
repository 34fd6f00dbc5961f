// The usable cores on Linux (the affinity mask) and other POSIX systems.
#include <sched.h>

#include <thread>

#include "platform/cores.h"

namespace plotmere {

int UsableCores() {
#ifdef __linux__
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
    const int count = CPU_COUNT(&cores);
    return count > 0 ? count : 1;
  }
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

}  // namespace plotmere
