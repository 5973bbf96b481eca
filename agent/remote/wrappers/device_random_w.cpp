// MRVDeviceRandomW in a client: every operation forwarded to the agent.
#include <morvane/device_random_w.h>

#include "remote/forward.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVDeviceRandomW";
}  // namespace

int32_t MRVDeviceRandomW::CreateDeviceRandomW(std::unique_ptr<MRVDeviceRandomW>& pMRVDevRndW) {
  return remote::create(pMRVDevRndW, kClass, "CreateDeviceRandomW");
}

MRVDeviceRandomW::MRVDeviceRandomW(detail::ServerObject object) : _pESDevRndW(std::move(object)) {}
MRVDeviceRandomW::~MRVDeviceRandomW() = default;
void MRVDeviceRandomW::Dispose() { _pESDevRndW.release(); }

int32_t MRVDeviceRandomW::Attach(const MRVCommunicationW& mrvCommW) {
  return remote::forward<protocol::op::DeviceRandomWAttach>(_pESDevRndW, kClass, "Attach",
                                                            mrvCommW);
}

int32_t MRVDeviceRandomW::Detach() {
  return remote::forward<protocol::op::DeviceRandomWDetach>(_pESDevRndW, kClass, "Detach");
}

int32_t MRVDeviceRandomW::IsAccess() {
  return remote::forward<protocol::op::DeviceRandomWIsAccess>(_pESDevRndW, kClass, "IsAccess");
}

int32_t MRVDeviceRandomW::ReadDirect(const std::vector<OptString>& arrayBitDevice,
                                     const std::vector<OptString>& arrayWordDevice,
                                     const std::vector<OptString>& arrayDWordDevice,
                                     const std::vector<OptString>& arrayQWordDevice,
                                     ErrCheckFlag errorCheck, std::vector<uint16_t>& arrayBitValue,
                                     std::vector<uint16_t>& arrayWordValue,
                                     std::vector<uint32_t>& arrayDWordValue,
                                     std::vector<uint64_t>& arrayQWordValue) {
  // One array for both 16-bit results: the agent's library must see it as one array too.
  if (&arrayBitValue == &arrayWordValue) {
    return remote::forward<protocol::op::DeviceRandomWReadShared>(
        _pESDevRndW, kClass, "ReadDirect", arrayBitDevice, arrayWordDevice, arrayDWordDevice,
        arrayQWordDevice, errorCheck, arrayBitValue, arrayDWordValue, arrayQWordValue);
  }
  return remote::forward<protocol::op::DeviceRandomWRead>(
      _pESDevRndW, kClass, "ReadDirect", arrayBitDevice, arrayWordDevice, arrayDWordDevice,
      arrayQWordDevice, errorCheck, arrayBitValue, arrayWordValue, arrayDWordValue,
      arrayQWordValue);
}

int32_t MRVDeviceRandomW::ReadWordDirect(const std::vector<OptString>& arrayWordDevice,
                                         ErrCheckFlag errorCheck,
                                         std::vector<uint16_t>& arrayWordValue) {
  return remote::forward<protocol::op::DeviceRandomWReadWord>(
      _pESDevRndW, kClass, "ReadWordDirect", arrayWordDevice, errorCheck, arrayWordValue);
}

}  // namespace Morvane
