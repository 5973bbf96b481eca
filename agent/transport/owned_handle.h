// Ownership of what Windows hands out to the agent's code: a handle, closed once when its owner
// goes, and memory that the system allocated with LocalAlloc, freed the same way.
#pragma once

#include <windows.h>

#include <memory>

namespace Morvane::transport {

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};
// Holds no handle when made from null; one made from INVALID_HANDLE_VALUE closes nothing.
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

struct LocalFreer {
  void operator()(void* memory) const { ::LocalFree(memory); }
};
using OwnedLocalMemory = std::unique_ptr<void, LocalFreer>;

}  // namespace Morvane::transport
