// MRVDeviceBlock: the wrapper of ESDeviceBlock.
#include <morvane/device_block.h>

#include <morvane/interfaces/server.h>

#include "device/block_access.h"
#include "foundation/factory.h"
#include "foundation/lifecycle.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVDeviceBlock";
using Block = device::BlockCall<interfaces::ESDeviceBlock>;
}  // namespace

MRVDeviceBlock::MRVDeviceBlock(detail::ServerObject object) : _pESDevBlk(std::move(object)) {}

MRVDeviceBlock::~MRVDeviceBlock() = default;

int32_t MRVDeviceBlock::CreateDeviceBlock(std::unique_ptr<MRVDeviceBlock>& pMRVDevBlk) {
  return foundation::create<interfaces::ESDeviceBlock>(pMRVDevBlk);
}

void MRVDeviceBlock::Dispose() { _pESDevBlk.release(); }

int32_t MRVDeviceBlock::Attach(const MRVCommunication& mrvComm) {
  return foundation::attach<interfaces::ESDeviceBlock>(_pESDevBlk, kClass, mrvComm.pESComm());
}

int32_t MRVDeviceBlock::Detach() {
  return foundation::detach<interfaces::ESDeviceBlock>(_pESDevBlk, kClass);
}

int32_t MRVDeviceBlock::IsAccess() {
  return foundation::isAccess<interfaces::ESDeviceBlock>(_pESDevBlk, kClass);
}

int32_t MRVDeviceBlock::ReadDirect(uint32_t dwLength, const String& strDevice,
                                   std::vector<uint32_t>& arrayValue) {
  Block block(_pESDevBlk, {kClass, "ReadDirect"}, strDevice);
  return device::readInPlace(block, dwLength, arrayValue);
}

int32_t MRVDeviceBlock::ReadDirect(uint32_t dwLength, const String& strDevice,
                                   std::vector<uint64_t>& arrayValue) {
  Block block(_pESDevBlk, {kClass, "ReadDirect"}, strDevice);
  return device::readStaged(block, dwLength, dwLength, arrayValue);
}

int32_t MRVDeviceBlock::WriteDirect(const String& strDevice,
                                    const std::vector<uint32_t>& arrayValue) {
  Block block(_pESDevBlk, {kClass, "WriteDirect"}, strDevice);
  return device::writeInPlace(block, arrayValue);
}

int32_t MRVDeviceBlock::WriteDirect(const String& strDevice,
                                    const std::vector<uint64_t>& arrayValue) {
  Block block(_pESDevBlk, {kClass, "WriteDirect"}, strDevice);
  return device::writeStaged(block, arrayValue,
                             device::countOf(arrayValue.size(), {block.operation(), "arrayValue"}));
}

}  // namespace Morvane
