// The memory of another process of the tests (an agent), for the bounds its tests check. One
// implementation per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Morvane::testing {

struct ProcessMemory {
  // Resident now, and the most it has been resident (Linux: VmRSS, VmHWM; Windows: the working
  // set and its peak), in bytes.
  std::size_t now = 0;
  std::size_t peak = 0;
  // The memory it holds, resident or not (Linux: VmSize, its address space; Windows: its
  // private committed bytes), so that room allocated but not yet touched counts too.
  std::size_t held = 0;
};

// A build with the address sanitizer (the agent's too): its quarantine keeps freed blocks
// resident, so memory bounds do not apply.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// None when the system does not tell.
std::optional<ProcessMemory> memoryOf(int64_t pid);

}  // namespace Morvane::testing
