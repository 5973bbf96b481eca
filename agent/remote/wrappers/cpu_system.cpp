// MRVCpuSystem in a client: every operation forwarded to the agent.
#include <morvane/cpu_system.h>

#include "remote/forward.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVCpuSystem";
}  // namespace

int32_t MRVCpuSystem::CreateCpuSystem(std::unique_ptr<MRVCpuSystem>& pMRVCpuSys) {
  return remote::create(pMRVCpuSys, kClass, "CreateCpuSystem");
}

MRVCpuSystem::MRVCpuSystem(detail::ServerObject object) : _pESCpuSys(std::move(object)) {}
MRVCpuSystem::~MRVCpuSystem() = default;
void MRVCpuSystem::Dispose() { _pESCpuSys.release(); }

int32_t MRVCpuSystem::Attach(const MRVCommunication& mrvComm) {
  return remote::forward<protocol::op::CpuSystemAttach>(_pESCpuSys, kClass, "Attach", mrvComm);
}

int32_t MRVCpuSystem::Detach() {
  return remote::forward<protocol::op::CpuSystemDetach>(_pESCpuSys, kClass, "Detach");
}

int32_t MRVCpuSystem::IsAccess() {
  return remote::forward<protocol::op::CpuSystemIsAccess>(_pESCpuSys, kClass, "IsAccess");
}

int32_t MRVCpuSystem::CheckCPUType(String& cpuName) {
  return remote::forward<protocol::op::CpuSystemCheckCPUType>(_pESCpuSys, kClass, "CheckCPUType",
                                                              cpuName);
}

int32_t MRVCpuSystem::GetProductNumberInformation(int32_t unitNumber,
                                                  std::vector<ProductNumInfo>& productNumInfos) {
  return remote::forward<protocol::op::CpuSystemProducts>(
      _pESCpuSys, kClass, "GetProductNumberInformation", unitNumber, productNumInfos);
}

int32_t MRVCpuSystem::GetCpuProductNumberInformation(String& productNum) {
  return remote::forward<protocol::op::CpuSystemCpuProduct>(
      _pESCpuSys, kClass, "GetCpuProductNumberInformation", productNum);
}

int32_t MRVCpuSystem::GetUnitProductNumberInformation(
    std::vector<ProductNumInfo>& productNumInfos) {
  return remote::forward<protocol::op::CpuSystemUnitProducts>(
      _pESCpuSys, kClass, "GetUnitProductNumberInformation", productNumInfos);
}

int32_t MRVCpuSystem::SearchCCLinkMaster(std::vector<PlcUnitInfo>& unitList) {
  return remote::forward<protocol::op::CpuSystemCCLinkMaster>(_pESCpuSys, kClass,
                                                              "SearchCCLinkMaster", unitList);
}

}  // namespace Morvane
