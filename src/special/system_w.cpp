// MRVSystemW: the wrapper of ESSystemW.
#include <morvane/system_w.h>

#include <morvane/interfaces/server.h>

#include "foundation/factory.h"
#include "special/cpu_type_catalogue.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVSystemW";
}  // namespace

MRVSystemW::MRVSystemW(detail::ServerObject object) : _pESSysW(std::move(object)) {}

MRVSystemW::~MRVSystemW() = default;

int32_t MRVSystemW::CreateSystemW(std::unique_ptr<MRVSystemW>& pMRVSysW) {
  return foundation::create<interfaces::ESSystemW>(pMRVSysW);
}

void MRVSystemW::Dispose() { _pESSysW.release(); }

int32_t MRVSystemW::GetSupportCpuTypeSize(int32_t& typeSize) {
  return special::supportCpuTypeSize<interfaces::ESSystemW>(
      _pESSysW, {kClass, "GetSupportCpuTypeSize"}, typeSize);
}

int32_t MRVSystemW::GetSupportCpuType(int32_t index, int32_t& cpuTypeNum, OptString& cpuTypeStr) {
  return special::supportCpuType<interfaces::ESSystemW>(_pESSysW, {kClass, "GetSupportCpuType"},
                                                        index, cpuTypeNum, cpuTypeStr);
}

}  // namespace Morvane
