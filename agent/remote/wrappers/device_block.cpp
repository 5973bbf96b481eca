// MRVDeviceBlock in a client: every operation forwarded to the agent.
#include <morvane/device_block.h>

#include "remote/forward.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVDeviceBlock";
}  // namespace

int32_t MRVDeviceBlock::CreateDeviceBlock(std::unique_ptr<MRVDeviceBlock>& pMRVDevBlk) {
  return remote::create(pMRVDevBlk, kClass, "CreateDeviceBlock");
}

MRVDeviceBlock::MRVDeviceBlock(detail::ServerObject object) : _pESDevBlk(std::move(object)) {}
MRVDeviceBlock::~MRVDeviceBlock() = default;
void MRVDeviceBlock::Dispose() { _pESDevBlk.release(); }

int32_t MRVDeviceBlock::Attach(const MRVCommunication& mrvComm) {
  return remote::forward<protocol::op::DeviceBlockAttach>(_pESDevBlk, kClass, "Attach", mrvComm);
}

int32_t MRVDeviceBlock::Detach() {
  return remote::forward<protocol::op::DeviceBlockDetach>(_pESDevBlk, kClass, "Detach");
}

int32_t MRVDeviceBlock::IsAccess() {
  return remote::forward<protocol::op::DeviceBlockIsAccess>(_pESDevBlk, kClass, "IsAccess");
}

int32_t MRVDeviceBlock::ReadDirect(uint32_t dwLength, const String& strDevice,
                                   std::vector<uint32_t>& arrayValue) {
  return remote::forward<protocol::op::DeviceBlockRead32>(_pESDevBlk, kClass, "ReadDirect",
                                                          dwLength, strDevice, arrayValue);
}

int32_t MRVDeviceBlock::ReadDirect(uint32_t dwLength, const String& strDevice,
                                   std::vector<uint64_t>& arrayValue) {
  return remote::forward<protocol::op::DeviceBlockRead64>(_pESDevBlk, kClass, "ReadDirect",
                                                          dwLength, strDevice, arrayValue);
}

int32_t MRVDeviceBlock::WriteDirect(const String& strDevice,
                                    const std::vector<uint32_t>& arrayValue) {
  return remote::forward<protocol::op::DeviceBlockWrite32>(_pESDevBlk, kClass, "WriteDirect",
                                                           strDevice, arrayValue);
}

int32_t MRVDeviceBlock::WriteDirect(const String& strDevice,
                                    const std::vector<uint64_t>& arrayValue) {
  return remote::forward<protocol::op::DeviceBlockWrite64>(_pESDevBlk, kClass, "WriteDirect",
                                                           strDevice, arrayValue);
}

}  // namespace Morvane
