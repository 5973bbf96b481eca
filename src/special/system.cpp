// MRVSystem: the wrapper of ESSystem.
#include <morvane/system.h>

#include <morvane/interfaces/server.h>

#include "foundation/factory.h"
#include "special/cpu_type_catalogue.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVSystem";
}  // namespace

MRVSystem::MRVSystem(detail::ServerObject object) : _pESSys(std::move(object)) {}

MRVSystem::~MRVSystem() = default;

int32_t MRVSystem::CreateSystem(std::unique_ptr<MRVSystem>& pMRVSys) {
  return foundation::create<interfaces::ESSystem>(pMRVSys);
}

void MRVSystem::Dispose() { _pESSys.release(); }

int32_t MRVSystem::GetSupportCpuTypeSizeEX(int32_t& typeSize) {
  return special::supportCpuTypeSize<interfaces::ESSystem>(
      _pESSys, {kClass, "GetSupportCpuTypeSizeEX"}, typeSize);
}

int32_t MRVSystem::GetSupportCpuTypeEX(int32_t index, int32_t& cpuTypeNum, OptString& cpuTypeStr) {
  return special::supportCpuType<interfaces::ESSystem>(_pESSys, {kClass, "GetSupportCpuTypeEX"},
                                                       index, cpuTypeNum, cpuTypeStr);
}

}  // namespace Morvane
