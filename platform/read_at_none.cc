// Reading by position where the readers stay on one thread (Windows and
// WebAssembly): not offered.
#include "platform/read_at.h"

namespace plotmere {

int64_t ReadAt(FILE*, int64_t, char*, size_t) { return -1; }

int64_t RegularFileSize(FILE*) { return -1; }

}  // namespace plotmere
