// MRVCommunication: the wrapper of ESCommunication.
#include <morvane/communication.h>

#include <morvane/interfaces/server.h>

#include "connection/cpu_list.h"
#include "connection/open_record.h"
#include "foundation/factory.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVCommunication";
}  // namespace

MRVCommunication::MRVCommunication(detail::ServerObject object) : _pESComm(std::move(object)) {}

MRVCommunication::~MRVCommunication() = default;

int32_t MRVCommunication::CreateCommunication(std::unique_ptr<MRVCommunication>& pMRVComm) {
  return foundation::create<interfaces::ESCommunication>(pMRVComm);
}

void MRVCommunication::Dispose() { _pESComm.release(); }

void* MRVCommunication::pESComm() const { return _pESComm.raw(); }

int32_t MRVCommunication::Open(const ECMOPEN& ecmOpen) {
  return connection::open<interfaces::ESCommunication>(_pESComm, {kClass, "Open"}, ecmOpen);
}

int32_t MRVCommunication::Close() {
  return connection::close<interfaces::ESCommunication>(_pESComm, {kClass, "Close"});
}

int32_t MRVCommunication::SearchCpuListOnEther(int32_t timeOut, int32_t& cpuListCount) {
  return connection::searchCpuListOnEther<interfaces::ESCommunication>(
      _pESComm, {kClass, "SearchCpuListOnEther"}, timeOut, cpuListCount);
}

int32_t MRVCommunication::GetCpuListOnEther(int32_t cpuListCount, std::vector<CPUINFO>& cpuList) {
  return connection::getCpuListOnEther<interfaces::ESCommunication>(
      _pESComm, {kClass, "GetCpuListOnEther"}, cpuListCount, cpuList);
}

}  // namespace Morvane
