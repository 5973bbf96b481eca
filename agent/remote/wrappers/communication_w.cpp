// MRVCommunicationW in a client: every operation forwarded to the agent.
#include <morvane/communication_w.h>

#include "remote/forward.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVCommunicationW";
}  // namespace

int32_t MRVCommunicationW::CreateCommunicationW(std::unique_ptr<MRVCommunicationW>& pMRVCommW) {
  return remote::create(pMRVCommW, kClass, "CreateCommunicationW");
}

MRVCommunicationW::MRVCommunicationW(detail::ServerObject object) : _pESCommW(std::move(object)) {}
MRVCommunicationW::~MRVCommunicationW() = default;
void MRVCommunicationW::Dispose() { _pESCommW.release(); }

// The token of the object in the agent: no address.
void* MRVCommunicationW::pESCommW() const { return _pESCommW.raw(); }

int32_t MRVCommunicationW::Open(const ECMOPEN& ecmOpen) {
  return remote::forward<protocol::op::CommunicationWOpen>(_pESCommW, kClass, "Open", ecmOpen);
}

int32_t MRVCommunicationW::Close() {
  return remote::forward<protocol::op::CommunicationWClose>(_pESCommW, kClass, "Close");
}

int32_t MRVCommunicationW::SearchCpuListOnEther(int32_t timeOut, int32_t& cpuListCount) {
  return remote::forward<protocol::op::CommunicationWSearch>(
      _pESCommW, kClass, "SearchCpuListOnEther", timeOut, cpuListCount);
}

int32_t MRVCommunicationW::GetCpuListOnEther(int32_t cpuListCount, std::vector<CPUINFO>& cpuList) {
  return remote::forward<protocol::op::CommunicationWCpuList>(
      _pESCommW, kClass, "GetCpuListOnEther", cpuListCount, cpuList);
}

}  // namespace Morvane
