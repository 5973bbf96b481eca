// How the agent's heap treats the large blocks of block reads and writes.
#pragma once

namespace Morvane::agent {

// Lets the blocks of a large read or write (the library's result arrays and staging buffers,
// up to the size of the largest message) come from the heap and go back to it, so that the next
// call of the same size reuses them instead of mapping and faulting in fresh pages from the
// system on every call. Call it first thing, before any thread starts. Only with glibc; a no-op
// elsewhere.
void keepLargeBlocksInTheHeap() noexcept;

}  // namespace Morvane::agent
