// The count of simulated objects alive in this process.
#include "com/object.h"

namespace Morvane::sim::com {
namespace {

std::atomic<std::size_t>& live() {
  static std::atomic<std::size_t> count{0};
  return count;
}

}  // namespace

std::size_t liveObjects() { return live(); }

namespace detail {
void objectCreated() { ++live(); }
void objectDestroyed() { --live(); }
}  // namespace detail

}  // namespace Morvane::sim::com
