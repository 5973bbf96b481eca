// MRVDeviceBlockW: the wrapper of ESDeviceBlockW.
#include <morvane/device_block_w.h>

#include <morvane/interfaces/server.h>

#include "device/block_access.h"
#include "foundation/factory.h"
#include "foundation/lifecycle.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVDeviceBlockW";
using Block = device::BlockCall<interfaces::ESDeviceBlockW>;

// A bit device is counted in points, 16 to each element of the caller's.
constexpr uint32_t kPointsPerElement = 16;

uint32_t countSent(uint32_t length, bool bitDevice, device::Sizing sizing) {
  return bitDevice ? device::scaledCount(length, kPointsPerElement, sizing) : length;
}
}  // namespace

MRVDeviceBlockW::MRVDeviceBlockW(detail::ServerObject object) : _pESDevBlkW(std::move(object)) {}

MRVDeviceBlockW::~MRVDeviceBlockW() = default;

int32_t MRVDeviceBlockW::CreateDeviceBlockW(std::unique_ptr<MRVDeviceBlockW>& pMRVDevBlkW) {
  return foundation::create<interfaces::ESDeviceBlockW>(pMRVDevBlkW);
}

void MRVDeviceBlockW::Dispose() { _pESDevBlkW.release(); }

int32_t MRVDeviceBlockW::Attach(const MRVCommunicationW& mrvCommW) {
  return foundation::attach<interfaces::ESDeviceBlockW>(_pESDevBlkW, kClass, mrvCommW.pESCommW());
}

int32_t MRVDeviceBlockW::Detach() {
  return foundation::detach<interfaces::ESDeviceBlockW>(_pESDevBlkW, kClass);
}

int32_t MRVDeviceBlockW::IsAccess() {
  return foundation::isAccess<interfaces::ESDeviceBlockW>(_pESDevBlkW, kClass);
}

int32_t MRVDeviceBlockW::ReadDirect(uint32_t dwLength, const String& strDevice,
                                    std::vector<uint64_t>& arrayValue, bool bitDevice) {
  Block block(_pESDevBlkW, {kClass, "ReadDirect"}, strDevice);
  // A count that does not fit is refused before the caller's array is touched.
  const uint32_t count = countSent(dwLength, bitDevice, {block.operation(), "dwLength"});
  // The server is told 16 points for each of the caller's elements and may fill an element for
  // each point (a word device named with the bit flag, or a server that lays one point to an
  // element): it gets room for every element it is told of, and the caller the first dwLength.
  if (count == dwLength) return device::readInPlace(block, dwLength, arrayValue);
  return device::readStaged(block, dwLength, count, arrayValue);
}

int32_t MRVDeviceBlockW::WriteDirect(const String& strDevice,
                                     const std::vector<uint64_t>& arrayValue, bool bitDevice) {
  Block block(_pESDevBlkW, {kClass, "WriteDirect"}, strDevice);
  const device::Sizing sizing{block.operation(), "arrayValue"};
  return device::writeStaged(
      block, arrayValue, countSent(device::countOf(arrayValue.size(), sizing), bitDevice, sizing));
}

}  // namespace Morvane
