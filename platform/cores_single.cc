// The usable cores where the readers stay on one thread: Windows and
// WebAssembly.
#include "platform/cores.h"

namespace plotmere {

int UsableCores() { return 1; }

}  // namespace plotmere
