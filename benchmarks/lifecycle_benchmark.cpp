// The cost of creating, using and releasing a wrapper, against a bare slot call.
#include <benchmark/benchmark.h>

#include <morvane/interfaces/server.h>
#include <morvane/morvane.h>

#include "foundation/slot.h"
#include "null_server.h"

namespace Morvane::bench {
namespace {

using interfaces::ESCpuSystemW;

void CreateAndDispose(benchmark::State& state) {
  const ComApartment apartment;
  NullServer<ESCpuSystemW> server;
  for (auto _ : state) {
    std::unique_ptr<MRVCpuSystemW> cpu;
    benchmark::DoNotOptimize(MRVCpuSystemW::CreateCpuSystemW(cpu));
  }
}
BENCHMARK(CreateAndDispose);

void IsAccessThroughTheWrapper(benchmark::State& state) {
  const ComApartment apartment;
  NullServer<ESCpuSystemW> server;
  std::unique_ptr<MRVCpuSystemW> cpu;
  MRVCpuSystemW::CreateCpuSystemW(cpu);
  for (auto _ : state) benchmark::DoNotOptimize(cpu->IsAccess());
}
BENCHMARK(IsAccessThroughTheWrapper);

void IsAccessAsABareSlotCall(benchmark::State& state) {
  const ComApartment apartment;
  NullServer<ESCpuSystemW> server;
  void* pointer = nullptr;
  platform::createInstance(ESCpuSystemW::classId, ESCpuSystemW::interfaceId, &pointer);
  for (auto _ : state) benchmark::DoNotOptimize(foundation::call(pointer, ESCpuSystemW::IsAccess));
  foundation::call(pointer, interfaces::unknown::Release);
}
BENCHMARK(IsAccessAsABareSlotCall);

}  // namespace
}  // namespace Morvane::bench
