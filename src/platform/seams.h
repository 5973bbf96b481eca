// Test seams in front of the platform: thread-local, empty unless a test installs one for the
// length of a scope. Production code never sets them.
#pragma once

#include <functional>

namespace Morvane::platform {

// Replaces the 1 ms sleep of the calling thread with a hook while the guard lives.
class ScopedSleepHook {
 public:
  explicit ScopedSleepHook(std::function<void()> hook);
  ~ScopedSleepHook();
  ScopedSleepHook(const ScopedSleepHook&) = delete;
  ScopedSleepHook& operator=(const ScopedSleepHook&) = delete;

 private:
  std::function<void()> hook_;
  std::function<void()>* previous_;
};

// Makes the code page refuse every conversion on the calling thread while the guard lives,
// the way a code page without the required mapping rules does.
class ScopedCodePageRefusal {
 public:
  ScopedCodePageRefusal();
  ~ScopedCodePageRefusal();
  ScopedCodePageRefusal(const ScopedCodePageRefusal&) = delete;
  ScopedCodePageRefusal& operator=(const ScopedCodePageRefusal&) = delete;

 private:
  bool previous_;
};

// Makes the `failing`-th buffer allocation of the library on the calling thread (counted from
// 1 while the guard lives) fail as if the heap were exhausted, and every later one too, so that
// a test can reach the paths where an operation runs out of memory half-way.
class ScopedAllocationFailure {
 public:
  explicit ScopedAllocationFailure(unsigned failing);
  ~ScopedAllocationFailure();
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;

 private:
  unsigned previousFailing_;
  unsigned previousCounted_;
};

namespace seam {
std::function<void()>* sleepHook();
bool codePageRefuses();
// Counts one buffer allocation; true when a ScopedAllocationFailure wants it to fail.
bool allocationFails();
}  // namespace seam

}  // namespace Morvane::platform
