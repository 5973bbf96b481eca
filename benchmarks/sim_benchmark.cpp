// Block reads and writes of word devices through the library against the simulated plant, each
// against a plain copy of the same bytes: what a test against the plant pays beyond moving them.
#include <morvane/morvane.h>
#include <morvane/sim/in_process_server.h>
#include <morvane/sim/plant.h>

#include <cstring>
#include <memory>
#include <vector>

#include "pairs.h"

namespace Morvane::bench {
namespace {

// One IQR CPU whose ZR device holds the largest block measured; nothing ticks.
constexpr const char* kScenario = R"({
  "cpus": [{"id": "bench", "series": "IQR", "model": "R16SIMCPU", "ip": "192.168.3.39",
            "deviceSizes": {"ZR": 1048576}}],
  "clock": {"periodMs": 0}
})";

// A block object attached to an open connection to the plant, as an application has it.
struct SimulatedPlant {
  const ComApartment apartment;
  sim::InProcessServer server{sim::Plant::fromJson(kScenario, "benchmark scenario")};
  std::unique_ptr<MRVCommunication> communication;
  std::unique_ptr<MRVDeviceBlock> block;
  int32_t result = 0;

  SimulatedPlant() {
    result = MRVCommunication::CreateCommunication(communication);
    if (result != 0) return;
    ECMOPEN parameters;
    parameters.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
    result = communication->Open(parameters);
    if (result == 0) result = MRVDeviceBlock::CreateDeviceBlock(block);
    if (result == 0) result = block->Attach(*communication);
  }
  ~SimulatedPlant() {
    if (block) block->Detach();
    if (communication) communication->Close();
  }
};

// Skips the benchmark, naming the code, when the plant refused the set-up or the first call.
bool refused(benchmark::State& state, int32_t result) {
  if (result == 0) return false;
  state.SkipWithError(("the simulated plant answered " + std::to_string(result)).c_str());
  return true;
}

void readWords(benchmark::State& state) {
  SimulatedPlant plant;
  std::vector<uint32_t> values;
  if (refused(state, plant.result) ||
      refused(state, plant.block->ReadDirect(sizeOf(state), u"ZR0", values))) {
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(plant.block->ReadDirect(sizeOf(state), u"ZR0", values));
}

void writeWords(benchmark::State& state) {
  SimulatedPlant plant;
  const std::vector<uint32_t> values(sizeOf(state), 0x1234);
  if (refused(state, plant.result) || refused(state, plant.block->WriteDirect(u"ZR0", values))) {
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(plant.block->WriteDirect(u"ZR0", values));
}

// The caller's elements of the block, copied once from where they are to where they go.
void plainCopy(benchmark::State& state) {
  const std::vector<uint32_t> from(sizeOf(state), 0x1234);
  std::vector<uint32_t> to(sizeOf(state));
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
const Pair kSimulatedRead{"simulated-plant MRVDeviceBlock::ReadDirect(ZR words)", &readWords,
                          &plainCopy, kElementCounts};
const Pair kSimulatedWrite{"simulated-plant MRVDeviceBlock::WriteDirect(ZR words)", &writeWords,
                           &plainCopy, kElementCounts};

}  // namespace
}  // namespace Morvane::bench
