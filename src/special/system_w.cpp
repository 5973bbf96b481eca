// MRVSystemW: the wrapper of ESSystemW.
#include <morvane/system_w.h>

#include "foundation/factory.h"
#include "foundation/lifecycle.h"
#include "foundation/server_interfaces.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVSystemW";
}  // namespace

MRVSystemW::MRVSystemW(detail::ServerObject object) : _pESSysW(std::move(object)) {}

MRVSystemW::~MRVSystemW() = default;

int32_t MRVSystemW::CreateSystemW(std::unique_ptr<MRVSystemW>& pMRVSysW) {
  return detail::Factory::create<foundation::ESSystemW>(pMRVSysW);
}

void MRVSystemW::Dispose() { _pESSysW.release(); }

}  // namespace Morvane
