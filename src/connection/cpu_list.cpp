// The count limit of the CPU list buffer.
#include "connection/cpu_list.h"

#include <string>

namespace Morvane::connection {

std::size_t cpuListBufferSize(int32_t count, std::size_t recordSize, uint32_t countLimit,
                              foundation::Operation operation) {
  if (static_cast<uint32_t>(count) > countLimit) {
    foundation::refuseAllocation(
        {operation, "cpuListCount"}, count,
        "a buffer holds at most " + std::to_string(countLimit) + " records");
  }
  return static_cast<std::size_t>(count) * recordSize;
}

}  // namespace Morvane::connection
