// The random read.
#include "com/device_random.h"

#include <algorithm>
#include <vector>

#include "com/packed_names.h"

namespace Morvane::sim::com {
namespace {

// Names of one kind, and where their values go.
template <class Value>
struct Kind {
  uint32_t count;
  const char16_t* names;
  Value* values;
};

template <class Value>
bool readNames(const Kind<Value>& kind, std::vector<std::string>& names) {
  auto read = readPackedNames(kind.count, kind.names);
  if (!read || (kind.count > 0 && kind.values == nullptr)) return false;
  names = std::move(*read);
  return true;
}

// Never more values than the kind's count.
template <class Value>
void copyValues(const std::vector<Value>& values, const Kind<Value>& kind) {
  std::copy_n(values.begin(), std::min<std::size_t>(values.size(), kind.count), kind.values);
}

}  // namespace

// The error-check flag is taken as given: a bad name fails the read whatever it says.
// The value pointers are written through Kind::values, which the non-const-parameter check does
// not follow into the aggregates.
// NOLINTBEGIN(readability-non-const-parameter)
int32_t DeviceRandom::answer(At<ESDeviceRandomW::ReadDirect.index> /*slot*/, uint32_t bitCount,
                             uint32_t wordCount, uint32_t dwordCount, uint32_t qwordCount,
                             const char16_t* bitNames, const char16_t* wordNames,
                             const char16_t* dwordNames, const char16_t* qwordNames,
                             int32_t /*errorCheck*/, uint16_t* bitValues, uint16_t* wordValues,
                             uint32_t* dwordValues, uint64_t* qwordValues) {
  return through(Operation::RandomRead, [&](CpuIndex cpu, const FaultDecision&) {
    const Kind<uint16_t> bits{bitCount, bitNames, bitValues};
    const Kind<uint16_t> words{wordCount, wordNames, wordValues};
    const Kind<uint32_t> dwords{dwordCount, dwordNames, dwordValues};
    const Kind<uint64_t> qwords{qwordCount, qwordNames, qwordValues};
    RandomRequest request;
    if (!readNames(bits, request.bits) || !readNames(words, request.words) ||
        !readNames(dwords, request.dwords) || !readNames(qwords, request.qwords)) {
      return result::invalidArgument;
    }
    RandomValues values;
    const int32_t read = plant().readRandom(cpu, request, values);
    if (read != result::ok) return read;
    copyValues(values.bits, bits);
    copyValues(values.words, words);
    copyValues(values.dwords, dwords);
    copyValues(values.qwords, qwords);
    return result::ok;
  });
}
// NOLINTEND(readability-non-const-parameter)

}  // namespace Morvane::sim::com
