// The cost of creating, using and releasing a wrapper, against a bare slot call.
#include <benchmark/benchmark.h>

#include <morvane/morvane.h>

#include "foundation/server_interfaces.h"
#include "null_server.h"

namespace Morvane::bench {
namespace {

using foundation::ESCpuSystemW;

void CreateAndDispose(benchmark::State& state) {
  ComThread thread;
  NullServer<ESCpuSystemW> server;
  for (auto _ : state) {
    std::unique_ptr<MRVCpuSystemW> cpu;
    benchmark::DoNotOptimize(MRVCpuSystemW::CreateCpuSystemW(cpu));
  }
}
BENCHMARK(CreateAndDispose);

void IsAccessThroughTheWrapper(benchmark::State& state) {
  ComThread thread;
  NullServer<ESCpuSystemW> server;
  std::unique_ptr<MRVCpuSystemW> cpu;
  MRVCpuSystemW::CreateCpuSystemW(cpu);
  for (auto _ : state) benchmark::DoNotOptimize(cpu->IsAccess());
}
BENCHMARK(IsAccessThroughTheWrapper);

void IsAccessAsABareSlotCall(benchmark::State& state) {
  ComThread thread;
  NullServer<ESCpuSystemW> server;
  void* pointer = nullptr;
  platform::createInstance(ESCpuSystemW::classId, ESCpuSystemW::interfaceId, &pointer);
  for (auto _ : state) benchmark::DoNotOptimize(foundation::call(pointer, ESCpuSystemW::IsAccess));
  foundation::call(pointer, foundation::unknown::Release);
}
BENCHMARK(IsAccessAsABareSlotCall);

}  // namespace
}  // namespace Morvane::bench
