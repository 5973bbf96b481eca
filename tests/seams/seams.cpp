// The thread-local state behind the test seams, and the seam side of the calls that the test
// build of the library makes in place of the platform's.
#include "seams/seams.h"

#include <utility>

#include "foundation/host.h"
#include "platform/code_page.h"
#include "platform/sleep.h"

namespace Morvane::seams {
// The seams are per thread, so that each test thread installs its own.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
namespace {
thread_local std::function<void()>* tSleepHook = nullptr;
thread_local bool tCodePageRefuses = false;
// The allocation that is to fail (0: none) and the allocations counted since the guard began.
thread_local unsigned tFailingAllocation = 0;
thread_local unsigned tAllocationsCounted = 0;
}  // namespace
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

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

// A member, though the count is the thread's: it is the count of this guard's scope.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
unsigned ScopedAllocationFailure::counted() const { return tAllocationsCounted; }

bool utf16ToAnsi(std::u16string_view text, std::string& out) {
  if (tCodePageRefuses) return false;
  return platform::utf16ToAnsi(text, out);
}

bool ansiToUtf16(std::string_view text, std::u16string& out) {
  if (tCodePageRefuses) return false;
  return platform::ansiToUtf16(text, out);
}

void sleepOneMillisecond() {
  if (tSleepHook != nullptr) {
    (*tSleepHook)();
    return;
  }
  platform::sleepOneMillisecond();
}

bool allocationFails() {
  ++tAllocationsCounted;
  return tFailingAllocation != 0 && tAllocationsCounted >= tFailingAllocation;
}

}  // namespace Morvane::seams
