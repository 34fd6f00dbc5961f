// Reading by position on POSIX systems: pread on the stream's descriptor.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/read_at.h"

namespace plotmere {

int64_t ReadAt(FILE* file, int64_t offset, char* to, size_t n) {
  for (;;) {
    const ssize_t got = pread(fileno(file), to, n, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

int64_t RegularFileSize(FILE* file) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<int64_t>(status.st_size);
}

}  // namespace plotmere
