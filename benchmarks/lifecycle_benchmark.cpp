// Creating and releasing a wrapper, and a slot call with nothing to do but the released check
// (IsAccess), each against the same work done by hand on the same server.
#include <morvane/morvane.h>

#include <memory>

#include "bare_object.h"
#include "null_server.h"
#include "pairs.h"

namespace Morvane::bench {
namespace {

using interfaces::ESCpuSystemW;

void createAndRelease(benchmark::State& state) {
  const ComApartment apartment;
  NullServer<ESCpuSystemW> server;
  for (auto _ : state) {
    std::unique_ptr<MRVCpuSystemW> cpu;
    benchmark::DoNotOptimize(MRVCpuSystemW::CreateCpuSystemW(cpu));
  }
}

// CoCreateInstance, the one-pointer wrapper on the heap that the caller's unique_ptr holds, and
// one Release.
void createAndReleaseByHand(benchmark::State& state) {
  const ComApartment apartment;
  NullServer<ESCpuSystemW> server;
  for (auto _ : state) {
    void* pointer = nullptr;
    benchmark::DoNotOptimize(
        platform::createInstance(ESCpuSystemW::classId, ESCpuSystemW::interfaceId, &pointer));
    auto wrapper = std::make_unique<void*>(pointer);
    benchmark::DoNotOptimize(wrapper.get());
    call(*wrapper, interfaces::unknown::Release);
  }
}
const Pair kCreateAndRelease{"MRVCpuSystemW::Create+Release", &createAndRelease,
                             &createAndReleaseByHand};

void isAccess(benchmark::State& state) {
  const ComApartment apartment;
  NullServer<ESCpuSystemW> server;
  std::unique_ptr<MRVCpuSystemW> cpu;
  MRVCpuSystemW::CreateCpuSystemW(cpu);
  for (auto _ : state) benchmark::DoNotOptimize(cpu->IsAccess());
}

void isAccessAsABareSlotCall(benchmark::State& state) {
  const ComApartment apartment;
  NullServer<ESCpuSystemW> server;
  const BareObject<ESCpuSystemW> object;
  for (auto _ : state) benchmark::DoNotOptimize(call(object.get(), ESCpuSystemW::IsAccess));
}
const Pair kIsAccess{"MRVCpuSystemW::IsAccess", &isAccess, &isAccessAsABareSlotCall};

}  // namespace
}  // namespace Morvane::bench
