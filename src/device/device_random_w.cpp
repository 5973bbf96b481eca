// MRVDeviceRandomW: the wrapper of ESDeviceRandomW.
#include <morvane/device_random_w.h>

#include <stdexcept>
#include <utility>

#include <morvane/interfaces/server.h>

#include "device/buffers.h"
#include "device/packed_name_list.h"
#include "foundation/factory.h"
#include "foundation/lifecycle.h"
#include "foundation/operation.h"
#include "foundation/slot.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVDeviceRandomW";
using interfaces::ESDeviceRandomW;

// A result array as the server is handed it: no buffer for a kind with nothing to read.
template <class Element>
Element* valuesOf(std::vector<Element>& values) {
  return values.empty() ? nullptr : values.data();
}
}  // namespace

MRVDeviceRandomW::MRVDeviceRandomW(detail::ServerObject object) : _pESDevRndW(std::move(object)) {}

MRVDeviceRandomW::~MRVDeviceRandomW() = default;

int32_t MRVDeviceRandomW::CreateDeviceRandomW(std::unique_ptr<MRVDeviceRandomW>& pMRVDevRndW) {
  return foundation::create<interfaces::ESDeviceRandomW>(pMRVDevRndW);
}

void MRVDeviceRandomW::Dispose() { _pESDevRndW.release(); }

int32_t MRVDeviceRandomW::Attach(const MRVCommunicationW& mrvCommW) {
  return foundation::attach<interfaces::ESDeviceRandomW>(_pESDevRndW, kClass, mrvCommW.pESCommW());
}

int32_t MRVDeviceRandomW::Detach() {
  return foundation::detach<interfaces::ESDeviceRandomW>(_pESDevRndW, kClass);
}

int32_t MRVDeviceRandomW::IsAccess() {
  return foundation::isAccess<interfaces::ESDeviceRandomW>(_pESDevRndW, kClass);
}

int32_t MRVDeviceRandomW::ReadDirect(const std::vector<OptString>& arrayBitDevice,
                                     const std::vector<OptString>& arrayWordDevice,
                                     const std::vector<OptString>& arrayDWordDevice,
                                     const std::vector<OptString>& arrayQWordDevice,
                                     ErrCheckFlag errorCheck, std::vector<uint16_t>& arrayBitValue,
                                     std::vector<uint16_t>& arrayWordValue,
                                     std::vector<uint32_t>& arrayDWordValue,
                                     std::vector<uint64_t>& arrayQWordValue) {
  void* object = _pESDevRndW.live(kClass, "ReadDirect");
  // The server writes the bit count's values into one array and the word count's into the
  // other; a single vector for both would take only one of the counts and be overrun.
  if (&arrayBitValue == &arrayWordValue) {
    throw std::invalid_argument(foundation::messageFor(
        {kClass, "ReadDirect"}, "arrayBitValue and arrayWordValue are the same array"));
  }
  const foundation::Operation operation{kClass, "ReadDirect"};
  const device::PackedNameList bits(arrayBitDevice, {operation, "arrayBitDevice"});
  const device::PackedNameList words(arrayWordDevice, {operation, "arrayWordDevice"});
  const device::PackedNameList doubleWords(arrayDWordDevice, {operation, "arrayDWordDevice"});
  const device::PackedNameList quadWords(arrayQWordDevice, {operation, "arrayQWordDevice"});

  // All four new arrays exist before any of the caller's is replaced, so a refused allocation
  // leaves every one of them as it was.
  auto bitValues = device::zeroFilled<uint16_t>(bits.count(), {operation, "arrayBitValue"});
  auto wordValues = device::zeroFilled<uint16_t>(words.count(), {operation, "arrayWordValue"});
  auto doubleWordValues =
      device::zeroFilled<uint32_t>(doubleWords.count(), {operation, "arrayDWordValue"});
  auto quadWordValues =
      device::zeroFilled<uint64_t>(quadWords.count(), {operation, "arrayQWordValue"});
  arrayBitValue = std::move(bitValues);
  arrayWordValue = std::move(wordValues);
  arrayDWordValue = std::move(doubleWordValues);
  arrayQWordValue = std::move(quadWordValues);

  // Every name list goes as a valid buffer, empty ones too; the server stores the values straight
  // into the caller's arrays.
  return foundation::call(object, ESDeviceRandomW::ReadDirect, bits.count(), words.count(),
                          doubleWords.count(), quadWords.count(), bits.data(), words.data(),
                          doubleWords.data(), quadWords.data(), static_cast<int32_t>(errorCheck),
                          valuesOf(arrayBitValue), valuesOf(arrayWordValue),
                          valuesOf(arrayDWordValue), valuesOf(arrayQWordValue));
}

int32_t MRVDeviceRandomW::ReadWordDirect(const std::vector<OptString>& arrayWordDevice,
                                         ErrCheckFlag errorCheck,
                                         std::vector<uint16_t>& arrayWordValue) {
  void* object = _pESDevRndW.live(kClass, "ReadWordDirect");
  const foundation::Operation operation{kClass, "ReadWordDirect"};
  const device::PackedNameList words(arrayWordDevice, {operation, "arrayWordDevice"});
  arrayWordValue = device::zeroFilled<uint16_t>(words.count(), {operation, "arrayWordValue"});

  // Only the word kind is read: the other three get no name buffer and no value buffer.
  return foundation::call(object, ESDeviceRandomW::ReadDirect, uint32_t{0}, words.count(),
                          uint32_t{0}, uint32_t{0}, nullptr, words.data(), nullptr, nullptr,
                          static_cast<int32_t>(errorCheck), nullptr, valuesOf(arrayWordValue),
                          nullptr, nullptr);
}

}  // namespace Morvane
