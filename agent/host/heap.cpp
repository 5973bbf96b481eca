// The agent's heap settings for large blocks (glibc).
#include "host/heap.h"

#include <cstddef>  // names the C library: __GLIBC__

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "protocol/message.h"

namespace Morvane::agent {

void keepLargeBlocksInTheHeap() noexcept {
#if defined(__GLIBC__)
  // glibc maps every block above its threshold (at most 512 KiB by its own adjustment in a
  // 32-bit process) with mmap and unmaps it when it is freed: an 8 MiB answer then costs 2,048
  // page faults of fresh, kernel-cleared pages on every call. Below the message limit the blocks
  // stay in the heap instead; one arena for all threads, since the large blocks of a connection's
  // thread could not live in a thread arena's small heaps; free room is given back to the system
  // once more than the message limit of it lies at the top of the heap.
  constexpr int kLargest = static_cast<int>(protocol::kMaxMessageBytes);
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, kLargest);
  mallopt(M_TRIM_THRESHOLD, kLargest);
#endif
}

}  // namespace Morvane::agent
