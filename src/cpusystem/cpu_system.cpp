// MRVCpuSystem: the wrapper of ESCpuSystem.
#include <morvane/cpu_system.h>

#include "foundation/factory.h"
#include "foundation/lifecycle.h"
#include "foundation/server_interfaces.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVCpuSystem";
}  // namespace

MRVCpuSystem::MRVCpuSystem(detail::ServerObject object) : _pESCpuSys(std::move(object)) {}

MRVCpuSystem::~MRVCpuSystem() = default;

int32_t MRVCpuSystem::CreateCpuSystem(std::unique_ptr<MRVCpuSystem>& pMRVCpuSys) {
  return detail::Factory::create<foundation::ESCpuSystem>(pMRVCpuSys);
}

void MRVCpuSystem::Dispose() { _pESCpuSys.release(); }

int32_t MRVCpuSystem::Attach(const MRVCommunication& mrvComm) {
  return foundation::attach<foundation::ESCpuSystem>(_pESCpuSys, kClass, mrvComm.pESComm());
}

int32_t MRVCpuSystem::Detach() {
  return foundation::detach<foundation::ESCpuSystem>(_pESCpuSys, kClass);
}

int32_t MRVCpuSystem::IsAccess() {
  return foundation::isAccess<foundation::ESCpuSystem>(_pESCpuSys, kClass);
}

}  // namespace Morvane
