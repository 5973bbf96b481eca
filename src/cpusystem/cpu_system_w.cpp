// MRVCpuSystemW: the wrapper of ESCpuSystemW.
#include <morvane/cpu_system_w.h>

#include "foundation/factory.h"
#include "foundation/lifecycle.h"
#include "foundation/server_interfaces.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVCpuSystemW";
}  // namespace

MRVCpuSystemW::MRVCpuSystemW(detail::ServerObject object) : _pESCpuSysW(std::move(object)) {}

MRVCpuSystemW::~MRVCpuSystemW() = default;

int32_t MRVCpuSystemW::CreateCpuSystemW(std::unique_ptr<MRVCpuSystemW>& pMRVCpuSysW) {
  return detail::Factory::create<foundation::ESCpuSystemW>(pMRVCpuSysW);
}

void MRVCpuSystemW::Dispose() { _pESCpuSysW.release(); }

int32_t MRVCpuSystemW::Attach(const MRVCommunicationW& mrvCommW) {
  return foundation::attach<foundation::ESCpuSystemW>(_pESCpuSysW, kClass, mrvCommW.pESCommW());
}

int32_t MRVCpuSystemW::Detach() {
  return foundation::detach<foundation::ESCpuSystemW>(_pESCpuSysW, kClass);
}

int32_t MRVCpuSystemW::IsAccess() {
  return foundation::isAccess<foundation::ESCpuSystemW>(_pESCpuSysW, kClass);
}

}  // namespace Morvane
