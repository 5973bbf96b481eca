// MRVDeviceBlockW: the wrapper of ESDeviceBlockW.
#include <morvane/device_block_w.h>

#include "foundation/factory.h"
#include "foundation/lifecycle.h"
#include "foundation/server_interfaces.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVDeviceBlockW";
}  // namespace

MRVDeviceBlockW::MRVDeviceBlockW(detail::ServerObject object) : _pESDevBlkW(std::move(object)) {}

MRVDeviceBlockW::~MRVDeviceBlockW() = default;

int32_t MRVDeviceBlockW::CreateDeviceBlockW(std::unique_ptr<MRVDeviceBlockW>& pMRVDevBlkW) {
  return detail::Factory::create<foundation::ESDeviceBlockW>(pMRVDevBlkW);
}

void MRVDeviceBlockW::Dispose() { _pESDevBlkW.release(); }

int32_t MRVDeviceBlockW::Attach(const MRVCommunicationW& mrvCommW) {
  return foundation::attach<foundation::ESDeviceBlockW>(_pESDevBlkW, kClass, mrvCommW.pESCommW());
}

int32_t MRVDeviceBlockW::Detach() {
  return foundation::detach<foundation::ESDeviceBlockW>(_pESDevBlkW, kClass);
}

int32_t MRVDeviceBlockW::IsAccess() {
  return foundation::isAccess<foundation::ESDeviceBlockW>(_pESDevBlkW, kClass);
}

}  // namespace Morvane
