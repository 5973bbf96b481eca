// MRVCpuSystemW in a client: every operation forwarded to the agent.
#include <morvane/cpu_system_w.h>

#include "remote/forward.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVCpuSystemW";
}  // namespace

int32_t MRVCpuSystemW::CreateCpuSystemW(std::unique_ptr<MRVCpuSystemW>& pMRVCpuSysW) {
  return remote::create(pMRVCpuSysW, kClass, "CreateCpuSystemW");
}

MRVCpuSystemW::MRVCpuSystemW(detail::ServerObject object) : _pESCpuSysW(std::move(object)) {}
MRVCpuSystemW::~MRVCpuSystemW() = default;
void MRVCpuSystemW::Dispose() { _pESCpuSysW.release(); }

int32_t MRVCpuSystemW::Attach(const MRVCommunicationW& mrvCommW) {
  return remote::forward<protocol::op::CpuSystemWAttach>(_pESCpuSysW, kClass, "Attach", mrvCommW);
}

int32_t MRVCpuSystemW::Detach() {
  return remote::forward<protocol::op::CpuSystemWDetach>(_pESCpuSysW, kClass, "Detach");
}

int32_t MRVCpuSystemW::IsAccess() {
  return remote::forward<protocol::op::CpuSystemWIsAccess>(_pESCpuSysW, kClass, "IsAccess");
}

int32_t MRVCpuSystemW::CheckCPUType(String& cpuName) {
  return remote::forward<protocol::op::CpuSystemWCheckCPUType>(_pESCpuSysW, kClass, "CheckCPUType",
                                                               cpuName);
}

int32_t MRVCpuSystemW::GetCpuProductNumberInformation(String& productNum) {
  return remote::forward<protocol::op::CpuSystemWCpuProduct>(
      _pESCpuSysW, kClass, "GetCpuProductNumberInformation", productNum);
}

int32_t MRVCpuSystemW::GetUnitProductNumberInformation(
    std::vector<ProductNumInfo>& productNumInfos) {
  return remote::forward<protocol::op::CpuSystemWUnitProducts>(
      _pESCpuSysW, kClass, "GetUnitProductNumberInformation", productNumInfos);
}

int32_t MRVCpuSystemW::SearchCCLinkMaster(std::vector<PlcUnitInfo>& unitList) {
  return remote::forward<protocol::op::CpuSystemWCCLinkMaster>(_pESCpuSysW, kClass,
                                                               "SearchCCLinkMaster", unitList);
}

int32_t MRVCpuSystemW::ReadSystemInformation(const std::vector<SYSTEMINFORMATION>& sysInfos) {
  return remote::forward<protocol::op::CpuSystemWReadSystemInformation>(
      _pESCpuSysW, kClass, "ReadSystemInformation", sysInfos);
}

int32_t MRVCpuSystemW::GetSystemInformationSize(int32_t& lplSize) {
  return remote::forward<protocol::op::CpuSystemWSystemInformationSize>(
      _pESCpuSysW, kClass, "GetSystemInformationSize", lplSize);
}

int32_t MRVCpuSystemW::GetSystemInformationData(std::vector<uint8_t>& lpucSystemInformationData,
                                                int32_t& lplSize) {
  return remote::forward<protocol::op::CpuSystemWSystemInformationData>(
      _pESCpuSysW, kClass, "GetSystemInformationData", lpucSystemInformationData, lplSize);
}

}  // namespace Morvane
