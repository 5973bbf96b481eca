// Numbers shared by the CPU system operations.
#pragma once

#include <cstdint>

namespace Morvane::cpusystem {

// The start I/O number that marks the CPU's own entry; every other entry is a unit.
inline constexpr uint16_t kCpuIoNumber = 0x3E0;

}  // namespace Morvane::cpusystem
