// GetSLMPData against the same work done by hand on the same server: a new zero-filled array of
// the size asked for, lent to one slot call.
#include <morvane/morvane.h>

#include <stdexcept>
#include <vector>

#include "fixtures.h"
#include "pairs.h"

namespace Morvane::bench {
namespace {

using interfaces::ESSpecialUnitW;

void getSlmpData(benchmark::State& state) {
  Wrapped<MRVSpecialUnitW, ESSpecialUnitW, &MRVSpecialUnitW::CreateSpecialUnitW> unit;
  std::vector<uint8_t> data;
  for (auto _ : state) {
    int32_t offset = 0;
    auto size = static_cast<int32_t>(state.range(0));
    benchmark::DoNotOptimize(unit->GetSLMPData(offset, size, data));
  }
}

void getSlmpDataByHand(benchmark::State& state) {
  Bare<ESSpecialUnitW> server;
  std::vector<uint8_t> data;
  for (auto _ : state) {
    void* const object = server.live();
    int32_t offset = 0;
    auto size = static_cast<int32_t>(state.range(0));
    const int32_t requested = size;
    if (requested < 0) throw std::length_error("size is negative");
    data = std::vector<uint8_t>(static_cast<std::size_t>(requested));
    benchmark::DoNotOptimize(
        requested == 0 ? -1
                       : call(object, ESSpecialUnitW::GetSLMPData, &offset, &size, data.data()));
  }
}
const Pair kGetSlmpData{"MRVSpecialUnitW::GetSLMPData", &getSlmpData, &getSlmpDataByHand,
                        kElementCounts};

}  // namespace
}  // namespace Morvane::bench
