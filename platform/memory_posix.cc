// Memory services on Linux: madvise(MADV_POPULATE_WRITE), which faults the
// pages in as a write would, but in one call and without touching the data;
// madvise(MADV_DONTNEED), which gives pages back; and with the GNU C
// library, malloc_trim.
#include <stdint.h>
#include <sys/mman.h>
#include <sys/resource.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <unistd.h>

#include "platform/memory.h"

namespace plotmere {

bool PopulateForWriting(void* address, size_t size) {
#ifdef MADV_POPULATE_WRITE
  static const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // From the start of the first page to the end of the last.
  const size_t offset = reinterpret_cast<uintptr_t>(address) & (kPage - 1);
  char* const start = static_cast<char*>(address) - offset;
  const size_t length = (offset + size + kPage - 1) & ~(kPage - 1);
  return madvise(start, length, MADV_POPULATE_WRITE) == 0;
#else
  (void)address;
  (void)size;
  return false;
#endif
}

void ReleasePages(void* address, size_t size) {
  static const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // From the first whole page to the end of the last whole one: the bytes
  // around them may belong to others.
  char* const bytes = static_cast<char*>(address);
  const size_t misalignment = reinterpret_cast<uintptr_t>(bytes) & (kPage - 1);
  const size_t skip = misalignment == 0 ? 0 : kPage - misalignment;
  if (size <= skip) return;
  const size_t length = (size - skip) & ~(kPage - 1);
  if (length > 0) madvise(bytes + skip, length, MADV_DONTNEED);
}

bool AddressSpaceToSpare() {
  if (sizeof(void*) < 8) return false;
  struct rlimit limit;
  return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
}

void ReturnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

bool CanPopulateForWriting() {
  static const bool kCan = [] {
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return false;
    const bool ok = PopulateForWriting(page, 4096);
    munmap(page, 4096);
    return ok;
  }();
  return kCan;
}

void ShareOneHeap() {
#ifdef __GLIBC__
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace plotmere
