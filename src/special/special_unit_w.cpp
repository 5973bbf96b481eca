// MRVSpecialUnitW: the wrapper of ESSpecialUnitW.
#include <morvane/special_unit_w.h>

#include "foundation/factory.h"
#include "foundation/lifecycle.h"
#include "foundation/server_interfaces.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVSpecialUnitW";
}  // namespace

MRVSpecialUnitW::MRVSpecialUnitW(detail::ServerObject object) : _pESSpUnW(std::move(object)) {}

MRVSpecialUnitW::~MRVSpecialUnitW() = default;

int32_t MRVSpecialUnitW::CreateSpecialUnitW(std::unique_ptr<MRVSpecialUnitW>& pMRVSpUnW) {
  return detail::Factory::create<foundation::ESSpecialUnitW>(pMRVSpUnW);
}

void MRVSpecialUnitW::Dispose() { _pESSpUnW.release(); }

int32_t MRVSpecialUnitW::Attach(const MRVCommunicationW& mrvCommW) {
  return foundation::attach<foundation::ESSpecialUnitW>(_pESSpUnW, kClass, mrvCommW.pESCommW());
}

int32_t MRVSpecialUnitW::Detach() {
  return foundation::detach<foundation::ESSpecialUnitW>(_pESSpUnW, kClass);
}

int32_t MRVSpecialUnitW::IsAccess() {
  return foundation::isAccess<foundation::ESSpecialUnitW>(_pESSpUnW, kClass);
}

}  // namespace Morvane
