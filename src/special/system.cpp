// MRVSystem: the wrapper of ESSystem.
#include <morvane/system.h>

#include "foundation/factory.h"
#include "foundation/lifecycle.h"
#include "foundation/server_interfaces.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVSystem";
}  // namespace

MRVSystem::MRVSystem(detail::ServerObject object) : _pESSys(std::move(object)) {}

MRVSystem::~MRVSystem() = default;

int32_t MRVSystem::CreateSystem(std::unique_ptr<MRVSystem>& pMRVSys) {
  return detail::Factory::create<foundation::ESSystem>(pMRVSys);
}

void MRVSystem::Dispose() { _pESSys.release(); }

}  // namespace Morvane
