// Morvane::ComApartment: sets up the calling thread for COM for the life of the guard.
#pragma once

#include <cstdint>

namespace Morvane {

/// Sets up the calling thread for COM while the guard lives.
///
/// The wrappers create their server objects through the COM runtime, which serves only threads
/// set up for it; the library never does that itself, because the thread belongs to the
/// application. An application without a set-up of its own holds one guard on each thread that
/// uses the library, for as long as it does, and disposes of that thread's wrappers first:
///
/// ```cpp
/// Morvane::ComApartment com;  // the thread joins the multithreaded apartment
/// if (com.result() < 0) return com.result();
/// // ... create wrappers, work, dispose of them ...
/// ```
///
/// On Windows it is `CoInitializeEx(nullptr, COINIT_MULTITHREADED)`, undone by
/// `CoUninitialize`; elsewhere the same per-thread set-up of the library's stand-in runtime.
/// With Morvane::remote the calls run on the agent's threads, which the agent sets up itself:
/// the guard does nothing there and result() is 0.
/// Not copyable.
class ComApartment {
 public:
  /// Sets up the calling thread; result() tells how that went.
  ComApartment();
  /// Undoes the set-up when it succeeded (also when the thread was already set up: the runtime
  /// counts), and nothing when it failed.
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  /// The runtime's answer: 0 when this guard set the thread up, 1 when it already was, a
  /// negative code when it failed (for example on a thread already in a single-threaded
  /// apartment).
  int32_t result() const { return result_; }

 private:
  int32_t result_;
};

}  // namespace Morvane
