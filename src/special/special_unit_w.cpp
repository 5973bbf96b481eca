// MRVSpecialUnitW: the wrapper of ESSpecialUnitW.
#include <morvane/special_unit_w.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

#include <morvane/interfaces/server.h>

#include "foundation/allocation.h"
#include "foundation/factory.h"
#include "foundation/lifecycle.h"
#include "foundation/operation.h"
#include "foundation/result.h"
#include "foundation/slot.h"

namespace Morvane {

namespace {
using interfaces::ESSpecialUnitW;

constexpr const char* kClass = "MRVSpecialUnitW";
}  // namespace

MRVSpecialUnitW::MRVSpecialUnitW(detail::ServerObject object) : _pESSpUnW(std::move(object)) {}

MRVSpecialUnitW::~MRVSpecialUnitW() = default;

int32_t MRVSpecialUnitW::CreateSpecialUnitW(std::unique_ptr<MRVSpecialUnitW>& pMRVSpUnW) {
  return foundation::create<interfaces::ESSpecialUnitW>(pMRVSpUnW);
}

void MRVSpecialUnitW::Dispose() { _pESSpUnW.release(); }

int32_t MRVSpecialUnitW::Attach(const MRVCommunicationW& mrvCommW) {
  return foundation::attach<interfaces::ESSpecialUnitW>(_pESSpUnW, kClass, mrvCommW.pESCommW());
}

int32_t MRVSpecialUnitW::Detach() {
  return foundation::detach<interfaces::ESSpecialUnitW>(_pESSpUnW, kClass);
}

int32_t MRVSpecialUnitW::IsAccess() {
  return foundation::isAccess<interfaces::ESSpecialUnitW>(_pESSpUnW, kClass);
}

int32_t MRVSpecialUnitW::GetLastError() {
  return foundation::call(_pESSpUnW.live(kClass, "GetLastError"), ESSpecialUnitW::GetLastError);
}

int32_t MRVSpecialUnitW::SetSLMPData(const std::vector<uint8_t>& slmpData) {
  void* server = _pESSpUnW.live(kClass, "SetSLMPData");
  if (slmpData.empty()) return foundation::kLibraryFailure;  // no bytes to hand the server
  // A byte array in a 32-bit process never holds more than INT32_MAX bytes (max_size), so the
  // count fits. The caller's bytes are lent for this call; the server copies what it keeps.
  const auto count = static_cast<int32_t>(slmpData.size());
  return foundation::call(server, ESSpecialUnitW::SetSLMPData, count, slmpData.data());
}

int32_t MRVSpecialUnitW::SLMPCommandSendRecieve(int32_t networkNumber, int32_t stationNumber,
                                                int32_t ioNumber, int32_t bufSize) {
  return foundation::call(_pESSpUnW.live(kClass, "SLMPCommandSendRecieve"),
                          ESSpecialUnitW::SLMPCommandSendRecieve, networkNumber, stationNumber,
                          ioNumber, bufSize);
}

int32_t MRVSpecialUnitW::GetSLMPSize(int32_t& size) {
  return foundation::call(_pESSpUnW.live(kClass, "GetSLMPSize"), ESSpecialUnitW::GetSLMPSize,
                          &size);
}

int32_t MRVSpecialUnitW::GetSLMPData(int32_t& offset, int32_t& size,
                                     std::vector<uint8_t>& slmpData) {
  void* server = _pESSpUnW.live(kClass, "GetSLMPData");
  // size is read once, here: it fixes the array's length whatever the server writes back.
  const int32_t requested = size;
  if (requested < 0) {
    throw std::length_error(foundation::messageFor(
        {kClass, "GetSLMPData"}, "size is negative (" + std::to_string(requested) + ")"));
  }
  // Made before slmpData is touched, so a failed allocation leaves the caller's array as it was.
  std::vector<uint8_t> answer = foundation::zeroFilled<uint8_t>(static_cast<std::size_t>(requested),
                                                                {{kClass, "GetSLMPData"}, "size"});
  slmpData = std::move(answer);
  if (requested == 0) return foundation::kLibraryFailure;  // no bytes to hand the server
  return foundation::call(server, ESSpecialUnitW::GetSLMPData, &offset, &size, slmpData.data());
}

}  // namespace Morvane
