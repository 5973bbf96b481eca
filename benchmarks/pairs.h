// Every operation is measured beside a baseline that does by hand exactly the work the operation
// has to do (the same buffers, copies, records and slot call on the same server) and nothing
// else. The two run side by side, size by size, in one binary; scripts/bench reports the ratio of
// their medians.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace Morvane::bench {

using Body = void (*)(benchmark::State&);

// Registers "op/NAME/SIZE" and "base/NAME/SIZE" for every size (no size part when `sizes` is
// empty); `name` holds no '/'. A Pair at namespace scope registers at start-up.
struct Pair {
  Pair(const std::string& name, Body operation, Body baseline,
       std::initializer_list<int64_t> sizes = {}) {
    if (sizes.size() == 0) {
      benchmark::RegisterBenchmark(("op/" + name).c_str(), operation);
      benchmark::RegisterBenchmark(("base/" + name).c_str(), baseline);
      return;
    }
    for (const int64_t size : sizes) {
      benchmark::RegisterBenchmark(("op/" + name).c_str(), operation)->Arg(size);
      benchmark::RegisterBenchmark(("base/" + name).c_str(), baseline)->Arg(size);
    }
  }
};

// The sizes of the ranges, so that growth shows.
inline constexpr std::initializer_list<int64_t> kElementCounts = {1, 16, 256, 4096, 65536, 1048576};
inline constexpr std::initializer_list<int64_t> kRecordCounts = {1, 16, 256, 4096, 10000};
inline constexpr std::initializer_list<int64_t> kNameCounts = {1, 16, 256, 4096, 10000};
// Entries of the product-number table and of the slot table's product chain: 65 at most.
inline constexpr std::initializer_list<int64_t> kTableEntries = {1, 16, 65};

inline uint32_t sizeOf(const benchmark::State& state) {
  return static_cast<uint32_t>(state.range(0));
}

}  // namespace Morvane::bench
