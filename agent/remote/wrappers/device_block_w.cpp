// MRVDeviceBlockW in a client: every operation forwarded to the agent.
#include <morvane/device_block_w.h>

#include "remote/forward.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVDeviceBlockW";
}  // namespace

int32_t MRVDeviceBlockW::CreateDeviceBlockW(std::unique_ptr<MRVDeviceBlockW>& pMRVDevBlkW) {
  return remote::create(pMRVDevBlkW, kClass, "CreateDeviceBlockW");
}

MRVDeviceBlockW::MRVDeviceBlockW(detail::ServerObject object) : _pESDevBlkW(std::move(object)) {}
MRVDeviceBlockW::~MRVDeviceBlockW() = default;
void MRVDeviceBlockW::Dispose() { _pESDevBlkW.release(); }

int32_t MRVDeviceBlockW::Attach(const MRVCommunicationW& mrvCommW) {
  return remote::forward<protocol::op::DeviceBlockWAttach>(_pESDevBlkW, kClass, "Attach", mrvCommW);
}

int32_t MRVDeviceBlockW::Detach() {
  return remote::forward<protocol::op::DeviceBlockWDetach>(_pESDevBlkW, kClass, "Detach");
}

int32_t MRVDeviceBlockW::IsAccess() {
  return remote::forward<protocol::op::DeviceBlockWIsAccess>(_pESDevBlkW, kClass, "IsAccess");
}

int32_t MRVDeviceBlockW::ReadDirect(uint32_t dwLength, const String& strDevice,
                                    std::vector<uint64_t>& arrayValue, bool bitDevice) {
  return remote::forward<protocol::op::DeviceBlockWRead>(
      _pESDevBlkW, kClass, "ReadDirect", dwLength, strDevice, arrayValue, bitDevice);
}

int32_t MRVDeviceBlockW::WriteDirect(const String& strDevice,
                                     const std::vector<uint64_t>& arrayValue, bool bitDevice) {
  return remote::forward<protocol::op::DeviceBlockWWrite>(_pESDevBlkW, kClass, "WriteDirect",
                                                          strDevice, arrayValue, bitDevice);
}

}  // namespace Morvane
