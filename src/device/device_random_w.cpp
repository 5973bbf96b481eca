// MRVDeviceRandomW: the wrapper of ESDeviceRandomW.
#include <morvane/device_random_w.h>

#include "foundation/factory.h"
#include "foundation/lifecycle.h"
#include "foundation/server_interfaces.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVDeviceRandomW";
}  // namespace

MRVDeviceRandomW::MRVDeviceRandomW(detail::ServerObject object) : _pESDevRndW(std::move(object)) {}

MRVDeviceRandomW::~MRVDeviceRandomW() = default;

int32_t MRVDeviceRandomW::CreateDeviceRandomW(std::unique_ptr<MRVDeviceRandomW>& pMRVDevRndW) {
  return detail::Factory::create<foundation::ESDeviceRandomW>(pMRVDevRndW);
}

void MRVDeviceRandomW::Dispose() { _pESDevRndW.release(); }

int32_t MRVDeviceRandomW::Attach(const MRVCommunicationW& mrvCommW) {
  return foundation::attach<foundation::ESDeviceRandomW>(_pESDevRndW, kClass, mrvCommW.pESCommW());
}

int32_t MRVDeviceRandomW::Detach() {
  return foundation::detach<foundation::ESDeviceRandomW>(_pESDevRndW, kClass);
}

int32_t MRVDeviceRandomW::IsAccess() {
  return foundation::isAccess<foundation::ESDeviceRandomW>(_pESDevRndW, kClass);
}

}  // namespace Morvane
