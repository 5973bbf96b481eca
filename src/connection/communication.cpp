// MRVCommunication: the wrapper of ESCommunication.
#include <morvane/communication.h>

#include "foundation/factory.h"
#include "foundation/lifecycle.h"
#include "foundation/server_interfaces.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVCommunication";
}  // namespace

MRVCommunication::MRVCommunication(detail::ServerObject object) : _pESComm(std::move(object)) {}

MRVCommunication::~MRVCommunication() = default;

int32_t MRVCommunication::CreateCommunication(std::unique_ptr<MRVCommunication>& pMRVComm) {
  return detail::Factory::create<foundation::ESCommunication>(pMRVComm);
}

void MRVCommunication::Dispose() { _pESComm.release(); }

void* MRVCommunication::pESComm() const { return _pESComm.raw(); }

}  // namespace Morvane
