// Memory services in a WebAssembly module: none. Its memory is one array
// that grows as a whole and is all present at once, and the module runs
// one thread: there are no pages to make present ahead of anyone.
#include "platform/memory.h"

namespace plotmere {

bool PopulateForWriting(void*, size_t) { return false; }

bool CanPopulateForWriting() { return false; }

void ReleasePages(void*, size_t) {}

bool AddressSpaceToSpare() { return false; }

void ReturnFreedMemory() {}

void ShareOneHeap() {}

}  // namespace plotmere
