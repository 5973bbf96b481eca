// MRVSpecialUnitW in a client: every operation forwarded to the agent.
#include <morvane/special_unit_w.h>

#include "remote/forward.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVSpecialUnitW";
}  // namespace

int32_t MRVSpecialUnitW::CreateSpecialUnitW(std::unique_ptr<MRVSpecialUnitW>& pMRVSpUnW) {
  return remote::create(pMRVSpUnW, kClass, "CreateSpecialUnitW");
}

MRVSpecialUnitW::MRVSpecialUnitW(detail::ServerObject object) : _pESSpUnW(std::move(object)) {}
MRVSpecialUnitW::~MRVSpecialUnitW() = default;
void MRVSpecialUnitW::Dispose() { _pESSpUnW.release(); }

int32_t MRVSpecialUnitW::Attach(const MRVCommunicationW& mrvCommW) {
  return remote::forward<protocol::op::SpecialUnitWAttach>(_pESSpUnW, kClass, "Attach", mrvCommW);
}

int32_t MRVSpecialUnitW::Detach() {
  return remote::forward<protocol::op::SpecialUnitWDetach>(_pESSpUnW, kClass, "Detach");
}

int32_t MRVSpecialUnitW::IsAccess() {
  return remote::forward<protocol::op::SpecialUnitWIsAccess>(_pESSpUnW, kClass, "IsAccess");
}

int32_t MRVSpecialUnitW::GetLastError() {
  return remote::forward<protocol::op::SpecialUnitWLastError>(_pESSpUnW, kClass, "GetLastError");
}

int32_t MRVSpecialUnitW::SetSLMPData(const std::vector<uint8_t>& slmpData) {
  return remote::forward<protocol::op::SpecialUnitWSetData>(_pESSpUnW, kClass, "SetSLMPData",
                                                            slmpData);
}

int32_t MRVSpecialUnitW::SLMPCommandSendRecieve(int32_t networkNumber, int32_t stationNumber,
                                                int32_t ioNumber, int32_t bufSize) {
  return remote::forward<protocol::op::SpecialUnitWSendReceive>(
      _pESSpUnW, kClass, "SLMPCommandSendRecieve", networkNumber, stationNumber, ioNumber, bufSize);
}

int32_t MRVSpecialUnitW::GetSLMPSize(int32_t& size) {
  return remote::forward<protocol::op::SpecialUnitWSize>(_pESSpUnW, kClass, "GetSLMPSize", size);
}

int32_t MRVSpecialUnitW::GetSLMPData(int32_t& offset, int32_t& size,
                                     std::vector<uint8_t>& slmpData) {
  return remote::forward<protocol::op::SpecialUnitWData>(_pESSpUnW, kClass, "GetSLMPData", offset,
                                                         size, slmpData);
}

}  // namespace Morvane
