// MRVCommunication in a client: every operation forwarded to the agent.
#include <morvane/communication.h>

#include "remote/forward.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVCommunication";
}  // namespace

int32_t MRVCommunication::CreateCommunication(std::unique_ptr<MRVCommunication>& pMRVComm) {
  return remote::create(pMRVComm, kClass, "CreateCommunication");
}

MRVCommunication::MRVCommunication(detail::ServerObject object) : _pESComm(std::move(object)) {}
MRVCommunication::~MRVCommunication() = default;
void MRVCommunication::Dispose() { _pESComm.release(); }

// The token of the object in the agent: no address.
void* MRVCommunication::pESComm() const { return _pESComm.raw(); }

int32_t MRVCommunication::Open(const ECMOPEN& ecmOpen) {
  return remote::forward<protocol::op::CommunicationOpen>(_pESComm, kClass, "Open", ecmOpen);
}

int32_t MRVCommunication::Close() {
  return remote::forward<protocol::op::CommunicationClose>(_pESComm, kClass, "Close");
}

int32_t MRVCommunication::SearchCpuListOnEther(int32_t timeOut, int32_t& cpuListCount) {
  return remote::forward<protocol::op::CommunicationSearch>(
      _pESComm, kClass, "SearchCpuListOnEther", timeOut, cpuListCount);
}

int32_t MRVCommunication::GetCpuListOnEther(int32_t cpuListCount, std::vector<CPUINFO>& cpuList) {
  return remote::forward<protocol::op::CommunicationCpuList>(_pESComm, kClass, "GetCpuListOnEther",
                                                             cpuListCount, cpuList);
}

}  // namespace Morvane
