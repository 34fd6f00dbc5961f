// Memory services on Windows: none. There is no call that faults fresh
// pages in without touching their contents, and touching them would race
// with the reader that writes them.
#include "platform/memory.h"

namespace plotmere {

bool PopulateForWriting(void*, size_t) { return false; }

bool CanPopulateForWriting() { return false; }

void ReleasePages(void*, size_t) {}

bool AddressSpaceToSpare() { return false; }

void ReturnFreedMemory() {}

void ShareOneHeap() {}

}  // namespace plotmere
