// Reading a plain file by position, apart from its stream: the strict reader
// reads a large file in two parts at once, each through a window of its own.
#ifndef PLOTMERE_PLATFORM_READ_AT_H_
#define PLOTMERE_PLATFORM_READ_AT_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

namespace plotmere {

/// Reads up to `n` bytes of the file open as `file`, from its byte `offset`
/// on, without moving the stream's position or touching its buffer: several
/// threads may read one file so at once. Returns how many bytes came (0 at
/// the file's end), or -1 on a read error and where the system has no such
/// reading (Windows and WebAssembly, where the readers stay on one thread).
int64_t ReadAt(FILE* file, int64_t offset, char* to, size_t n);

/// The size in bytes of the regular file open as `file`; -1 for anything
/// else (a pipe, a terminal) and where the system cannot tell.
int64_t RegularFileSize(FILE* file);

}  // namespace plotmere

#endif  // PLOTMERE_PLATFORM_READ_AT_H_
