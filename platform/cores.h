// How many processor cores this process may run on.
#ifndef PLOTMERE_PLATFORM_CORES_H_
#define PLOTMERE_PLATFORM_CORES_H_

namespace plotmere {

/// The cores this process may run on now (at least 1): on Linux those of
/// its affinity mask, so that a run pinned to one core (taskset -c 0) works
/// on one thread. Windows and WebAssembly: 1, their readers stay on one
/// thread.
int UsableCores();

}  // namespace plotmere

#endif  // PLOTMERE_PLATFORM_CORES_H_
