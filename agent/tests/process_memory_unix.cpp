// Another process's memory on Linux: VmRSS, VmHWM and VmSize of /proc/PID/status.
#include <fstream>
#include <string>

#include "process_memory.h"

namespace Morvane::testing {

std::optional<ProcessMemory> memoryOf(int64_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  ProcessMemory memory;
  int found = 0;
  std::string name;
  std::size_t kib = 0;
  while (status >> name) {
    if (name == "VmRSS:" && status >> kib) {
      memory.now = kib << 10U;
      ++found;
    } else if (name == "VmSize:" && status >> kib) {
      memory.held = kib << 10U;
      ++found;
    } else if (name == "VmHWM:" && status >> kib) {
      memory.peak = kib << 10U;
      ++found;
    }
  }
  if (found != 3) return std::nullopt;
  return memory;
}

}  // namespace Morvane::testing
