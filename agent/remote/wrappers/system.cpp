// MRVSystem in a client: every operation forwarded to the agent.
#include <morvane/system.h>

#include "remote/forward.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVSystem";
}  // namespace

int32_t MRVSystem::CreateSystem(std::unique_ptr<MRVSystem>& pMRVSys) {
  return remote::create(pMRVSys, kClass, "CreateSystem");
}

MRVSystem::MRVSystem(detail::ServerObject object) : _pESSys(std::move(object)) {}
MRVSystem::~MRVSystem() = default;
void MRVSystem::Dispose() { _pESSys.release(); }

int32_t MRVSystem::GetSupportCpuTypeSizeEX(int32_t& typeSize) {
  return remote::forward<protocol::op::SystemTypeSize>(_pESSys, kClass, "GetSupportCpuTypeSizeEX",
                                                       typeSize);
}

int32_t MRVSystem::GetSupportCpuTypeEX(int32_t index, int32_t& cpuTypeNum, OptString& cpuTypeStr) {
  return remote::forward<protocol::op::SystemType>(_pESSys, kClass, "GetSupportCpuTypeEX", index,
                                                   cpuTypeNum, cpuTypeStr);
}

}  // namespace Morvane
