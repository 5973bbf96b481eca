// The test seams of the library's test build: thread-local, empty unless a test installs one
// for the length of a scope. Only the test build of the library reaches them; the shipped
// library calls the platform directly.
#pragma once

#include <functional>

namespace Morvane::seams {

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

// Counts the buffer allocations of the library on the calling thread while the guard lives,
// and makes the `failing`-th of them (counted from 1; 0 fails none) fail as if the heap were
// exhausted, and every later one too, so that a test can reach the paths where an operation
// runs out of memory half-way.
class ScopedAllocationFailure {
 public:
  explicit ScopedAllocationFailure(unsigned failing);
  ~ScopedAllocationFailure();
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;

  // The allocations asked for since the guard began, the failed ones included.
  unsigned counted() const;

 private:
  unsigned previousFailing_;
  unsigned previousCounted_;
};

}  // namespace Morvane::seams
