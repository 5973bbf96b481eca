// MRVCommunicationW: the wrapper of ESCommunicationW.
#include <morvane/communication_w.h>

#include "foundation/factory.h"
#include "foundation/lifecycle.h"
#include "foundation/server_interfaces.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVCommunicationW";
}  // namespace

MRVCommunicationW::MRVCommunicationW(detail::ServerObject object) : _pESCommW(std::move(object)) {}

MRVCommunicationW::~MRVCommunicationW() = default;

int32_t MRVCommunicationW::CreateCommunicationW(std::unique_ptr<MRVCommunicationW>& pMRVCommW) {
  return detail::Factory::create<foundation::ESCommunicationW>(pMRVCommW);
}

void MRVCommunicationW::Dispose() { _pESCommW.release(); }

void* MRVCommunicationW::pESCommW() const { return _pESCommW.raw(); }

}  // namespace Morvane
