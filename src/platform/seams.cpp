// The thread-local state behind the test seams.
#include "platform/seams.h"

#include <utility>

namespace Morvane::platform {
namespace {
thread_local std::function<void()>* tSleepHook = nullptr;
thread_local bool tCodePageRefuses = false;
}  // namespace

ScopedSleepHook::ScopedSleepHook(std::function<void()> hook)
    : hook_(std::move(hook)), previous_(std::exchange(tSleepHook, &hook_)) {}

ScopedSleepHook::~ScopedSleepHook() { tSleepHook = previous_; }

ScopedCodePageRefusal::ScopedCodePageRefusal() : previous_(std::exchange(tCodePageRefuses, true)) {}

ScopedCodePageRefusal::~ScopedCodePageRefusal() { tCodePageRefuses = previous_; }

namespace seam {
std::function<void()>* sleepHook() { return tSleepHook; }
bool codePageRefuses() { return tCodePageRefuses; }
}  // namespace seam

}  // namespace Morvane::platform
