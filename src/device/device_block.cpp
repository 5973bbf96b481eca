// MRVDeviceBlock: the wrapper of ESDeviceBlock.
#include <morvane/device_block.h>

#include "foundation/factory.h"
#include "foundation/lifecycle.h"
#include "foundation/server_interfaces.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVDeviceBlock";
}  // namespace

MRVDeviceBlock::MRVDeviceBlock(detail::ServerObject object) : _pESDevBlk(std::move(object)) {}

MRVDeviceBlock::~MRVDeviceBlock() = default;

int32_t MRVDeviceBlock::CreateDeviceBlock(std::unique_ptr<MRVDeviceBlock>& pMRVDevBlk) {
  return detail::Factory::create<foundation::ESDeviceBlock>(pMRVDevBlk);
}

void MRVDeviceBlock::Dispose() { _pESDevBlk.release(); }

int32_t MRVDeviceBlock::Attach(const MRVCommunication& mrvComm) {
  return foundation::attach<foundation::ESDeviceBlock>(_pESDevBlk, kClass, mrvComm.pESComm());
}

int32_t MRVDeviceBlock::Detach() {
  return foundation::detach<foundation::ESDeviceBlock>(_pESDevBlk, kClass);
}

int32_t MRVDeviceBlock::IsAccess() {
  return foundation::isAccess<foundation::ESDeviceBlock>(_pESDevBlk, kClass);
}

}  // namespace Morvane
