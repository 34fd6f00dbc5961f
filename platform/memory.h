// Memory services of the operating system that only speed things up: with
// or without them every result is the same.
#ifndef PLOTMERE_PLATFORM_MEMORY_H_
#define PLOTMERE_PLATFORM_MEMORY_H_

#include <stddef.h>

namespace plotmere {

/// Makes the pages of [address, address + size) present and writable now,
/// so that the first write to each costs no page fault later, without
/// reading or changing a byte of them: another thread may write there at
/// the same time. The range is widened to whole pages. Returns false where
/// the system cannot do that (Linux before 5.14, Windows, WebAssembly);
/// then nothing happened.
bool PopulateForWriting(void* address, size_t size);

/// True when PopulateForWriting can work on this system at all.
bool CanPopulateForWriting();

/// Gives the whole pages inside [address, address + size) back to the
/// system, keeping them in the address space: a block whose contents are no
/// longer needed stops counting in the process's memory before it is freed
/// (an allocator may keep freed memory). Afterwards those pages read as
/// zeros. Where the system cannot (Windows, WebAssembly), nothing happens.
void ReleasePages(void* address, size_t size);

/// True when a block may be far larger than the memory it comes to use, at
/// no cost: addresses of 64 bits, pages made present only when first
/// written, and no limit on the process's address space (ulimit -v), which
/// the spare addresses would use up. False on Windows (a block counts
/// against the system's commit limit as a whole), in WebAssembly, with
/// 32-bit addresses and under such a limit: allocate only what is used.
bool AddressSpaceToSpare();

/// Gives the system back the memory the allocator keeps freed (a helper
/// thread's, once it is done), where it can; else does nothing.
void ReturnFreedMemory();

/// Has every thread allocate from the one heap, where the allocator would
/// give each thread a heap of its own: the end of a helper thread's heap
/// stays in memory when freed, and ReturnFreedMemory cannot give it back.
/// Call before any thread but the first allocates. Where the allocator has
/// no such choice (Windows, WebAssembly), does nothing.
void ShareOneHeap();

}  // namespace plotmere

#endif  // PLOTMERE_PLATFORM_MEMORY_H_
