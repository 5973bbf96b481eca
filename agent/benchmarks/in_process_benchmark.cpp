// The in-process baseline of the agent's benchmarks: the same calls with the library and the
// simulated plant in this 32-bit process.
#include <benchmark/benchmark.h>

#include <morvane/com_apartment.h>
#include <morvane/sim/in_process_server.h>
#include <morvane/sim/plant.h>

#include "bench_plant.h"

namespace Morvane::bench {
namespace {

struct InProcess {
  ComApartment apartment;
  sim::InProcessServer server{sim::Plant::fromFile(MORVANE_BENCH_PLANT)};
  OpenBlock open;
};

InProcess& world() {
  static InProcess made;
  return made;
}

void InProcessIsAccess(benchmark::State& state) {
  InProcess& w = world();
  for (auto _ : state) benchmark::DoNotOptimize(w.open.block->IsAccess());
}
BENCHMARK(InProcessIsAccess);

void InProcessRead(benchmark::State& state) {
  InProcess& w = world();
  const auto words = static_cast<uint32_t>(state.range(0));
  std::vector<uint64_t> values;
  for (auto _ : state)
    benchmark::DoNotOptimize(w.open.block->ReadDirect(words, u"ZR0", values, false));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 8);
}
BENCHMARK(InProcessRead)->Apply(benchmarkSizes<benchmark::internal::Benchmark>);

}  // namespace
}  // namespace Morvane::bench
