// The thread-local state behind the test seams.
#include "platform/seams.h"

#include <utility>

namespace Morvane::platform {
namespace {
thread_local std::function<void()>* tSleepHook = nullptr;
thread_local bool tCodePageRefuses = false;
// The allocation that is to fail (0: none) and the allocations counted since the guard began.
thread_local unsigned tFailingAllocation = 0;
thread_local unsigned tAllocationsCounted = 0;
}  // namespace

ScopedSleepHook::ScopedSleepHook(std::function<void()> hook)
    : hook_(std::move(hook)), previous_(std::exchange(tSleepHook, &hook_)) {}

ScopedSleepHook::~ScopedSleepHook() { tSleepHook = previous_; }

ScopedCodePageRefusal::ScopedCodePageRefusal() : previous_(std::exchange(tCodePageRefuses, true)) {}

ScopedCodePageRefusal::~ScopedCodePageRefusal() { tCodePageRefuses = previous_; }

ScopedAllocationFailure::ScopedAllocationFailure(unsigned failing)
    : previousFailing_(std::exchange(tFailingAllocation, failing)),
      previousCounted_(std::exchange(tAllocationsCounted, 0U)) {}

ScopedAllocationFailure::~ScopedAllocationFailure() {
  tFailingAllocation = previousFailing_;
  tAllocationsCounted = previousCounted_;
}

namespace seam {
std::function<void()>* sleepHook() { return tSleepHook; }
bool codePageRefuses() { return tCodePageRefuses; }
bool allocationFails() {
  if (tFailingAllocation == 0) return false;
  return ++tAllocationsCounted >= tFailingAllocation;
}
}  // namespace seam

}  // namespace Morvane::platform
