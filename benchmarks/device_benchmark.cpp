// What a block read, a block write and a random read cost on top of the server, against the
// bare slot call with a buffer the caller already has.
#include <benchmark/benchmark.h>

#include <morvane/interfaces/server.h>
#include <morvane/morvane.h>

#include <string>
#include <vector>

#include "foundation/slot.h"
#include "null_server.h"

namespace Morvane::bench {
namespace {

using interfaces::ESDeviceBlock;
using interfaces::ESDeviceBlockW;
using interfaces::ESDeviceRandomW;

template <class Wrapper, class Interface, auto Create>
struct Fixture {
  const ComApartment apartment;
  NullServer<Interface> server;
  std::unique_ptr<Wrapper> wrapper;
  Fixture() { Create(wrapper); }
};

void BareReadSlotCall(benchmark::State& state) {
  const ComApartment apartment;
  NullServer<ESDeviceBlock> server;
  void* pointer = nullptr;
  platform::createInstance(ESDeviceBlock::classId, ESDeviceBlock::interfaceId, &pointer);
  std::vector<uint32_t> values(static_cast<std::size_t>(state.range(0)));
  const auto count = static_cast<uint32_t>(values.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        foundation::call(pointer, ESDeviceBlock::ReadDirect, count, "D100", values.data()));
  }
  foundation::call(pointer, interfaces::unknown::Release);
}
BENCHMARK(BareReadSlotCall)->Arg(16)->Arg(1024)->Arg(65536);

void ReadDirect32InPlace(benchmark::State& state) {
  Fixture<MRVDeviceBlock, ESDeviceBlock, &MRVDeviceBlock::CreateDeviceBlock> f;
  std::vector<uint32_t> values;
  const auto count = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(f.wrapper->ReadDirect(count, u"D100", values));
}
BENCHMARK(ReadDirect32InPlace)->Arg(16)->Arg(1024)->Arg(65536);

void ReadDirect64Staged(benchmark::State& state) {
  Fixture<MRVDeviceBlock, ESDeviceBlock, &MRVDeviceBlock::CreateDeviceBlock> f;
  std::vector<uint64_t> values;
  const auto count = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(f.wrapper->ReadDirect(count, u"D100", values));
}
BENCHMARK(ReadDirect64Staged)->Arg(16)->Arg(1024)->Arg(65536);

void WriteDirectUnicodeStaged(benchmark::State& state) {
  Fixture<MRVDeviceBlockW, ESDeviceBlockW, &MRVDeviceBlockW::CreateDeviceBlockW> f;
  const std::vector<uint64_t> values(static_cast<std::size_t>(state.range(0)), 7);
  for (auto _ : state) benchmark::DoNotOptimize(f.wrapper->WriteDirect(u"D100", values, false));
}
BENCHMARK(WriteDirectUnicodeStaged)->Arg(16)->Arg(1024)->Arg(65536);

void RandomReadDirect(benchmark::State& state) {
  Fixture<MRVDeviceRandomW, ESDeviceRandomW, &MRVDeviceRandomW::CreateDeviceRandomW> f;
  std::vector<OptString> names;
  for (int64_t i = 0; i < state.range(0); ++i) {
    String name = u"D";
    for (const char digit : std::to_string(i)) name.push_back(static_cast<char16_t>(digit));
    names.emplace_back(std::move(name));
  }
  std::vector<uint16_t> bits, words;
  std::vector<uint32_t> doubleWords;
  std::vector<uint64_t> quadWords;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.wrapper->ReadDirect(
        names, names, names, names, ErrCheckFlag::NON_ERR, bits, words, doubleWords, quadWords));
  }
}
BENCHMARK(RandomReadDirect)->Arg(16)->Arg(256);

void OpenOverTcp(benchmark::State& state) {
  Fixture<MRVCommunicationW, interfaces::ESCommunicationW, &MRVCommunicationW::CreateCommunicationW>
      f;
  ECMOPEN parameters;
  parameters.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
  for (auto _ : state) benchmark::DoNotOptimize(f.wrapper->Open(parameters));
}
BENCHMARK(OpenOverTcp);

}  // namespace
}  // namespace Morvane::bench
