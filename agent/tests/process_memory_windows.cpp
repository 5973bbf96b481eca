// Another process's memory on Windows: its working set and the peak of it.
#include <windows.h>

#include <psapi.h>

#include "process_memory.h"

namespace Morvane::testing {

std::optional<ProcessMemory> memoryOf(int64_t pid) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE,
                                 static_cast<DWORD>(pid));
  if (process == nullptr) return std::nullopt;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  const BOOL known = ::K32GetProcessMemoryInfo(process, &counters, sizeof(counters));
  ::CloseHandle(process);
  if (!known || counters.PeakWorkingSetSize == 0) return std::nullopt;
  return ProcessMemory{counters.WorkingSetSize, counters.PeakWorkingSetSize,
                       counters.PagefileUsage};
}

}  // namespace Morvane::testing
