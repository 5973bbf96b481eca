// MRVCommunicationW: the wrapper of ESCommunicationW.
#include <morvane/communication_w.h>

#include <morvane/interfaces/server.h>

#include "connection/cpu_list.h"
#include "connection/open_record.h"
#include "foundation/factory.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVCommunicationW";
}  // namespace

MRVCommunicationW::MRVCommunicationW(detail::ServerObject object) : _pESCommW(std::move(object)) {}

MRVCommunicationW::~MRVCommunicationW() = default;

int32_t MRVCommunicationW::CreateCommunicationW(std::unique_ptr<MRVCommunicationW>& pMRVCommW) {
  return foundation::create<interfaces::ESCommunicationW>(pMRVCommW);
}

void MRVCommunicationW::Dispose() { _pESCommW.release(); }

void* MRVCommunicationW::pESCommW() const { return _pESCommW.raw(); }

int32_t MRVCommunicationW::Open(const ECMOPEN& ecmOpen) {
  return connection::open<interfaces::ESCommunicationW>(_pESCommW, {kClass, "Open"}, ecmOpen);
}

int32_t MRVCommunicationW::Close() {
  return connection::close<interfaces::ESCommunicationW>(_pESCommW, {kClass, "Close"});
}

int32_t MRVCommunicationW::SearchCpuListOnEther(int32_t timeOut, int32_t& cpuListCount) {
  return connection::searchCpuListOnEther<interfaces::ESCommunicationW>(
      _pESCommW, {kClass, "SearchCpuListOnEther"}, timeOut, cpuListCount);
}

int32_t MRVCommunicationW::GetCpuListOnEther(int32_t cpuListCount, std::vector<CPUINFO>& cpuList) {
  return connection::getCpuListOnEther<interfaces::ESCommunicationW>(
      _pESCommW, {kClass, "GetCpuListOnEther"}, cpuListCount, cpuList);
}

}  // namespace Morvane
