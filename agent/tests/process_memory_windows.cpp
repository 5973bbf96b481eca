// Another process's memory on Windows: its working set and the peak of it.
#include <windows.h>

#include <psapi.h>

#include "process_memory.h"
#include "transport/owned_handle.h"

namespace Morvane::testing {

std::optional<ProcessMemory> memoryOf(int64_t pid) {
  const transport::OwnedHandle process(::OpenProcess(
      PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(pid)));
  if (!process) return std::nullopt;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  const BOOL known = ::K32GetProcessMemoryInfo(process.get(), &counters, sizeof(counters));
  if (!known || counters.PeakWorkingSetSize == 0) return std::nullopt;
  return ProcessMemory{counters.WorkingSetSize, counters.PeakWorkingSetSize,
                       counters.PagefileUsage};
}

}  // namespace Morvane::testing
