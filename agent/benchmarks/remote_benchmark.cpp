// Calls through the agent, against the bare ping-pong of the same sizes on the same connection:
// an Echo request whose answer carries as many bytes as the read's answer does (8 per word).
#include <benchmark/benchmark.h>

#include <morvane/agent.h>

#include <unistd.h>

#include <cstdlib>

#include "bench_plant.h"
#include "protocol/operations.h"
#include "protocol/values.h"
#include "remote/channel.h"

namespace Morvane::bench {
namespace {

// The agent this benchmark starts hosts the benchmark plant, on an endpoint of its own.
struct AgentOfItsOwn {
  AgentOfItsOwn() {
    ::setenv("MORVANE_AGENT_SIM", MORVANE_BENCH_PLANT, 1);
    AgentOptions options;
    options.endpoint = "bench-" + std::to_string(::getpid());
    setAgentOptions(options);
  }
};

struct ThroughAgent {
  AgentOfItsOwn agent;
  OpenBlock open;
};

ThroughAgent& world() {
  static ThroughAgent made;
  return made;
}

void AgentIsAccess(benchmark::State& state) {
  ThroughAgent& w = world();
  for (auto _ : state) benchmark::DoNotOptimize(w.open.block->IsAccess());
}
BENCHMARK(AgentIsAccess);

void AgentRead(benchmark::State& state) {
  ThroughAgent& w = world();
  const auto words = static_cast<uint32_t>(state.range(0));
  std::vector<uint64_t> values;
  for (auto _ : state)
    benchmark::DoNotOptimize(w.open.block->ReadDirect(words, u"ZR0", values, false));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 8);
}
BENCHMARK(AgentRead)->Apply(benchmarkSizes<benchmark::internal::Benchmark>);

// The transport alone: a request of the size of a small call, an answer of `bytes`.
void pingPong(benchmark::State& state, uint32_t bytes) {
  world();
  protocol::Writer request(4);
  protocol::put(request, static_cast<uint16_t>(protocol::Control::Echo));
  protocol::put(request, uint64_t{0});
  request.bytes({});
  protocol::put(request, bytes);
  const std::span<const uint8_t> message = request.finish();
  const remote::Operation what{"bench", "Echo"};
  for (auto _ : state) {
    remote::Channel::instance().exchange(message, {}, what, [](std::span<const uint8_t> answer) {
      benchmark::DoNotOptimize(answer.data());
    });
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BarePingPongSmall(benchmark::State& state) { pingPong(state, 4); }
BENCHMARK(BarePingPongSmall);

void BarePingPong(benchmark::State& state) {
  pingPong(state, static_cast<uint32_t>(state.range(0) * 8));
}
BENCHMARK(BarePingPong)->Apply(benchmarkSizes<benchmark::internal::Benchmark>);

}  // namespace
}  // namespace Morvane::bench
