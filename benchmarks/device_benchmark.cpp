// Block reads and writes in every width and form, and the random read, each against the same
// work done by hand on the same server: the same zero-filled arrays, staging buffers and copies,
// the same packed name lists, one slot call.
#include <morvane/morvane.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "baseline_text.h"
#include "fixtures.h"
#include "pairs.h"

namespace Morvane::bench {
namespace {

using interfaces::ESDeviceBlock;
using interfaces::ESDeviceBlockW;
using interfaces::ESDeviceRandomW;

using Block = Wrapped<MRVDeviceBlock, ESDeviceBlock, &MRVDeviceBlock::CreateDeviceBlock>;
using BlockW = Wrapped<MRVDeviceBlockW, ESDeviceBlockW, &MRVDeviceBlockW::CreateDeviceBlockW>;

const String kDevice = u"D100";

// The caller's elements of a write: every one of them non-zero.
template <class Element>
std::vector<Element> valuesToWrite(const benchmark::State& state) {
  return std::vector<Element>(sizeOf(state), Element{0x1234});
}

// --- MRVDeviceBlock (ANSI, 32-bit server elements) -------------------------------------------

template <class Element>
void read(benchmark::State& state) {
  Block block;
  std::vector<Element> values;
  for (auto _ : state) benchmark::DoNotOptimize(block->ReadDirect(sizeOf(state), kDevice, values));
}

// The caller's array replaced by a new zero-filled one that the server fills in place.
void read32ByHand(benchmark::State& state) {
  Bare<ESDeviceBlock> server;
  std::vector<uint32_t> values;
  for (auto _ : state) {
    void* const object = server.live();
    const uint32_t count = sizeOf(state);
    const auto device = ansiCopy(kDevice);
    values = std::vector<uint32_t>(count);
    benchmark::DoNotOptimize(call(object, ESDeviceBlock::ReadDirect, count, device.c_str(),
                                  count == 0 ? nullptr : values.data()));
  }
}
const Pair kRead32{"MRVDeviceBlock::ReadDirect(uint32)", &read<uint32_t>, &read32ByHand,
                   kElementCounts};

// A new zero-filled array, a zero-filled 32-bit staging buffer for the server, every element
// widened into the array.
void read64ByHand(benchmark::State& state) {
  Bare<ESDeviceBlock> server;
  std::vector<uint64_t> values;
  for (auto _ : state) {
    void* const object = server.live();
    const uint32_t count = sizeOf(state);
    const auto device = ansiCopy(kDevice);
    values = std::vector<uint64_t>(count);
    const auto staging = std::make_unique<uint32_t[]>(count);
    const int32_t result =
        call(object, ESDeviceBlock::ReadDirect, count, device.c_str(), staging.get());
    for (uint32_t i = 0; i < count; ++i) values[i] = staging[i];
    benchmark::DoNotOptimize(result);
  }
}
const Pair kRead64{"MRVDeviceBlock::ReadDirect(uint64)", &read<uint64_t>, &read64ByHand,
                   kElementCounts};

template <class Element>
void write(benchmark::State& state) {
  Block block;
  const auto values = valuesToWrite<Element>(state);
  for (auto _ : state) benchmark::DoNotOptimize(block->WriteDirect(kDevice, values));
}

// The caller's own elements lent to the server.
void write32ByHand(benchmark::State& state) {
  Bare<ESDeviceBlock> server;
  const auto values = valuesToWrite<uint32_t>(state);
  for (auto _ : state) {
    void* const object = server.live();
    const auto device = ansiCopy(kDevice);
    if (values.empty()) throw std::out_of_range("arrayValue is empty");
    benchmark::DoNotOptimize(call(object, ESDeviceBlock::WriteDirect,
                                  static_cast<uint32_t>(values.size()), device.c_str(),
                                  values.data()));
  }
}
const Pair kWrite32{"MRVDeviceBlock::WriteDirect(uint32)", &write<uint32_t>, &write32ByHand,
                    kElementCounts};

// A 32-bit staging buffer holding the low half of every element, each written once.
void write64ByHand(benchmark::State& state) {
  Bare<ESDeviceBlock> server;
  const auto values = valuesToWrite<uint64_t>(state);
  for (auto _ : state) {
    void* const object = server.live();
    const auto count = static_cast<uint32_t>(values.size());
    const auto device = ansiCopy(kDevice);
    const auto staging = std::make_unique_for_overwrite<uint32_t[]>(count);
    for (uint32_t i = 0; i < count; ++i) staging[i] = static_cast<uint32_t>(values[i]);
    benchmark::DoNotOptimize(
        call(object, ESDeviceBlock::WriteDirect, count, device.c_str(), staging.get()));
  }
}
const Pair kWrite64{"MRVDeviceBlock::WriteDirect(uint64)", &write<uint64_t>, &write64ByHand,
                    kElementCounts};

// --- MRVDeviceBlockW (Unicode, 64-bit server elements; a bit device counts 16 points) --------

constexpr uint32_t kPoints = 16;

// The count sent for `length` elements of a bit device; a count that does not fit in 32 bits is
// refused, as the operations refuse it.
inline uint32_t pointsOf(uint32_t length) {
  if (length > std::numeric_limits<uint32_t>::max() / kPoints) {
    throw std::length_error("the count of points does not fit in 32 bits");
  }
  return length * kPoints;
}

template <bool BitDevice>
void readW(benchmark::State& state) {
  BlockW block;
  std::vector<uint64_t> values;
  for (auto _ : state) {
    benchmark::DoNotOptimize(block->ReadDirect(sizeOf(state), kDevice, values, BitDevice));
  }
}

// A word device's elements straight into the caller's new array; a bit device's through a
// zero-filled buffer with room for every point the server is told of, the first `length`
// elements then copied into the caller's array.
template <bool BitDevice>
void readWByHand(benchmark::State& state) {
  Bare<ESDeviceBlockW> server;
  std::vector<uint64_t> values;
  for (auto _ : state) {
    void* const object = server.live();
    const uint32_t length = sizeOf(state);
    const uint32_t count = BitDevice ? pointsOf(length) : length;
    const auto device = unicodeCopy(kDevice);
    values = std::vector<uint64_t>(length);
    if (count == length) {
      benchmark::DoNotOptimize(call(object, ESDeviceBlockW::ReadDirect, count, device.c_str(),
                                    length == 0 ? nullptr : values.data()));
      continue;
    }
    const auto staging = std::make_unique<uint64_t[]>(count);
    benchmark::DoNotOptimize(
        call(object, ESDeviceBlockW::ReadDirect, count, device.c_str(), staging.get()));
    std::copy_n(staging.get(), length, values.begin());
  }
}
const Pair kReadW{"MRVDeviceBlockW::ReadDirect(word)", &readW<false>, &readWByHand<false>,
                  kElementCounts};
const Pair kReadWBits{"MRVDeviceBlockW::ReadDirect(bit)", &readW<true>, &readWByHand<true>,
                      kElementCounts};

template <bool BitDevice>
void writeW(benchmark::State& state) {
  BlockW block;
  const auto values = valuesToWrite<uint64_t>(state);
  for (auto _ : state) benchmark::DoNotOptimize(block->WriteDirect(kDevice, values, BitDevice));
}

// A staging buffer of the count sent: the caller's elements, then zeros up to the count (the
// bytes of a zero-filled buffer with the elements copied to its front, each written once).
template <bool BitDevice>
void writeWByHand(benchmark::State& state) {
  Bare<ESDeviceBlockW> server;
  const auto values = valuesToWrite<uint64_t>(state);
  for (auto _ : state) {
    void* const object = server.live();
    const auto length = static_cast<uint32_t>(values.size());
    const uint32_t count = BitDevice ? pointsOf(length) : length;
    const auto device = unicodeCopy(kDevice);
    const auto staging = std::make_unique_for_overwrite<uint64_t[]>(count);
    std::fill(std::copy(values.begin(), values.end(), staging.get()), staging.get() + count,
              uint64_t{0});
    benchmark::DoNotOptimize(
        call(object, ESDeviceBlockW::WriteDirect, count, device.c_str(), staging.get()));
  }
}
const Pair kWriteW{"MRVDeviceBlockW::WriteDirect(word)", &writeW<false>, &writeWByHand<false>,
                   kElementCounts};
const Pair kWriteWBits{"MRVDeviceBlockW::WriteDirect(bit)", &writeW<true>, &writeWByHand<true>,
                       kElementCounts};

// --- MRVDeviceRandomW ------------------------------------------------------------------------

using Random = Wrapped<MRVDeviceRandomW, ESDeviceRandomW, &MRVDeviceRandomW::CreateDeviceRandomW>;

// `count` device names such as a plant's program uses: the prefix and a number.
std::vector<OptString> names(const char16_t* prefix, int64_t count) {
  std::vector<OptString> list;
  for (int64_t i = 0; i < count; ++i) {
    String name = prefix;
    for (const char digit : std::to_string(100 + 7 * i))
      name.push_back(static_cast<char16_t>(digit));
    list.emplace_back(std::move(name));
  }
  return list;
}

struct NameLists {
  std::vector<OptString> bits, words, doubleWords, quadWords;
  explicit NameLists(const benchmark::State& state)
      : bits(names(u"M", state.range(0))),
        words(names(u"D", state.range(0))),
        doubleWords(names(u"R", state.range(0))),
        quadWords(names(u"ZR", state.range(0))) {}
};

struct Values {
  std::vector<uint16_t> bits, words;
  std::vector<uint32_t> doubleWords;
  std::vector<uint64_t> quadWords;
};

void randomRead(benchmark::State& state) {
  Random random;
  const NameLists lists(state);
  Values v;
  for (auto _ : state) {
    benchmark::DoNotOptimize(random->ReadDirect(lists.bits, lists.words, lists.doubleWords,
                                                lists.quadWords, ErrCheckFlag::NON_ERR, v.bits,
                                                v.words, v.doubleWords, v.quadWords));
  }
}

// The names of one kind, each with its NUL, in a zero-filled buffer of 16 units per entry made
// once with its final size; nothing is written past it.
struct PackedByHand {
  uint32_t count;
  std::unique_ptr<char16_t[]> units;

  explicit PackedByHand(const std::vector<OptString>& names)
      : count(static_cast<uint32_t>(names.size())),
        units(std::make_unique<char16_t[]>(16 * names.size())) {
    const std::size_t capacity = 16 * names.size();
    std::size_t at = 0;
    for (const auto& name : names) {
      if (!name) continue;
      if (name->size() >= capacity - at) throw std::length_error("names do not fit");
      std::copy(name->begin(), name->end(), units.get() + at);
      at += name->size();
      units[at++] = u'\0';
    }
  }
};

template <class Element>
Element* orNull(std::vector<Element>& values) {
  return values.empty() ? nullptr : values.data();
}

void randomReadByHand(benchmark::State& state) {
  Bare<ESDeviceRandomW> server;
  const NameLists lists(state);
  Values v;
  for (auto _ : state) {
    void* const object = server.live();
    const PackedByHand bits(lists.bits), words(lists.words), doubleWords(lists.doubleWords),
        quadWords(lists.quadWords);
    v.bits = std::vector<uint16_t>(bits.count);
    v.words = std::vector<uint16_t>(words.count);
    v.doubleWords = std::vector<uint32_t>(doubleWords.count);
    v.quadWords = std::vector<uint64_t>(quadWords.count);
    benchmark::DoNotOptimize(call(object, ESDeviceRandomW::ReadDirect, bits.count, words.count,
                                  doubleWords.count, quadWords.count, bits.units.get(),
                                  words.units.get(), doubleWords.units.get(), quadWords.units.get(),
                                  int32_t{0}, orNull(v.bits), orNull(v.words),
                                  orNull(v.doubleWords), orNull(v.quadWords)));
  }
}
const Pair kRandomRead{"MRVDeviceRandomW::ReadDirect", &randomRead, &randomReadByHand, kNameCounts};

void randomReadWords(benchmark::State& state) {
  Random random;
  const NameLists lists(state);
  std::vector<uint16_t> words;
  for (auto _ : state) {
    benchmark::DoNotOptimize(random->ReadWordDirect(lists.words, ErrCheckFlag::NON_ERR, words));
  }
}

void randomReadWordsByHand(benchmark::State& state) {
  Bare<ESDeviceRandomW> server;
  const NameLists lists(state);
  std::vector<uint16_t> values;
  for (auto _ : state) {
    void* const object = server.live();
    const PackedByHand words(lists.words);
    values = std::vector<uint16_t>(words.count);
    benchmark::DoNotOptimize(call(object, ESDeviceRandomW::ReadDirect, uint32_t{0}, words.count,
                                  uint32_t{0}, uint32_t{0}, nullptr, words.units.get(), nullptr,
                                  nullptr, int32_t{0}, nullptr, orNull(values), nullptr, nullptr));
  }
}
const Pair kRandomReadWords{"MRVDeviceRandomW::ReadWordDirect", &randomReadWords,
                            &randomReadWordsByHand, kNameCounts};

}  // namespace
}  // namespace Morvane::bench
