// MRVSystemW in a client: every operation forwarded to the agent.
#include <morvane/system_w.h>

#include "remote/forward.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVSystemW";
}  // namespace

int32_t MRVSystemW::CreateSystemW(std::unique_ptr<MRVSystemW>& pMRVSysW) {
  return remote::create(pMRVSysW, kClass, "CreateSystemW");
}

MRVSystemW::MRVSystemW(detail::ServerObject object) : _pESSysW(std::move(object)) {}
MRVSystemW::~MRVSystemW() = default;
void MRVSystemW::Dispose() { _pESSysW.release(); }

int32_t MRVSystemW::GetSupportCpuTypeSize(int32_t& typeSize) {
  return remote::forward<protocol::op::SystemWTypeSize>(_pESSysW, kClass, "GetSupportCpuTypeSize",
                                                        typeSize);
}

int32_t MRVSystemW::GetSupportCpuType(int32_t index, int32_t& cpuTypeNum, OptString& cpuTypeStr) {
  return remote::forward<protocol::op::SystemWType>(_pESSysW, kClass, "GetSupportCpuType", index,
                                                    cpuTypeNum, cpuTypeStr);
}

}  // namespace Morvane
