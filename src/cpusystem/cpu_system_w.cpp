// MRVCpuSystemW: the wrapper of ESCpuSystemW.
#include <morvane/cpu_system_w.h>

#include <iterator>
#include <stdexcept>
#include <string>

#include <morvane/interfaces/server.h>

#include "cpusystem/constants.h"
#include "cpusystem/cpu_type.h"
#include "cpusystem/model_table.h"
#include "cpusystem/slot_table.h"
#include "cpusystem/system_information.h"
#include "foundation/allocation.h"
#include "foundation/factory.h"
#include "foundation/lifecycle.h"
#include "foundation/operation.h"
#include "foundation/slot.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVCpuSystemW";

[[noreturn]] void throwOutOfRange(const char* operation, const std::string& what) {
  throw std::out_of_range(foundation::messageFor({kClass, operation}, what));
}
}  // namespace

MRVCpuSystemW::MRVCpuSystemW(detail::ServerObject object) : _pESCpuSysW(std::move(object)) {}

MRVCpuSystemW::~MRVCpuSystemW() = default;

int32_t MRVCpuSystemW::CreateCpuSystemW(std::unique_ptr<MRVCpuSystemW>& pMRVCpuSysW) {
  return foundation::create<interfaces::ESCpuSystemW>(pMRVCpuSysW);
}

void MRVCpuSystemW::Dispose() { _pESCpuSysW.release(); }

int32_t MRVCpuSystemW::Attach(const MRVCommunicationW& mrvCommW) {
  return foundation::attach<interfaces::ESCpuSystemW>(_pESCpuSysW, kClass, mrvCommW.pESCommW());
}

int32_t MRVCpuSystemW::Detach() {
  return foundation::detach<interfaces::ESCpuSystemW>(_pESCpuSysW, kClass);
}

int32_t MRVCpuSystemW::IsAccess() {
  return foundation::isAccess<interfaces::ESCpuSystemW>(_pESCpuSysW, kClass);
}

int32_t MRVCpuSystemW::CheckCPUType(String& cpuName) {
  return cpusystem::checkCpuType<interfaces::ESCpuSystemW>(_pESCpuSysW, {kClass, "CheckCPUType"},
                                                           cpuName);
}

int32_t MRVCpuSystemW::GetCpuProductNumberInformation(String& productNum) {
  IqrSlotInfo slotInfo;
  const int32_t result = GetSlotInformation("GetCpuProductNumberInformation", slotInfo);
  productNum = String{};
  // Position 0 takes part: the CPU may stand at any position.
  for (std::size_t p = 0; p < slotInfo.XyTopNum.size(); ++p) {
    if (slotInfo.XyTopNum[p] == cpusystem::kCpuIoNumber) {
      productNum = slotInfo.ProductNum[p];
      break;
    }
  }
  return result;
}

int32_t MRVCpuSystemW::GetUnitProductNumberInformation(
    std::vector<ProductNumInfo>& productNumInfos) {
  IqrSlotInfo slotInfo;
  const char* const operation = "GetUnitProductNumberInformation";
  const int32_t result = GetSlotInformation(operation, slotInfo);
  std::vector<ProductNumInfo> units;
  foundation::reserveFor(units, cpusystem::kActivePositions,
                         {{kClass, operation}, "the unit list"});
  cpusystem::forEachActiveSlot(slotInfo, [&](uint16_t slot, std::size_t position) {
    if (slotInfo.XyTopNum[position] == cpusystem::kCpuIoNumber) return;
    ProductNumInfo unit;
    unit.SlotNum = slot;
    unit.IoNum = slotInfo.XyTopNum[position];
    unit.ProductNum = slotInfo.ProductNum[position];
    units.push_back(std::move(unit));
  });
  productNumInfos = std::move(units);
  return result;
}

int32_t MRVCpuSystemW::SearchCCLinkMaster(std::vector<PlcUnitInfo>& unitList) {
  IqrSlotInfo slotInfo;
  const char* const operation = "SearchCCLinkMaster";
  const int32_t result = GetSlotInformation(operation, slotInfo);
  std::vector<PlcUnitInfo> found;
  foundation::reserveFor(found, cpusystem::kActivePositions, {{kClass, operation}, "unitList"});
  cpusystem::forEachActiveSlot(slotInfo, [&](uint16_t slot, std::size_t position) {
    const auto model = cpusystem::iqrModelFor(slotInfo.UnitName[position]);
    if (!model) return;
    PlcUnitInfo unit;
    unit.IsIQR = true;
    unit.SlotNum = slot;
    unit.XyTop = slotInfo.XyTopNum[position];
    unit.ProductNum = slotInfo.ProductNum[position];
    unit.UnitType = model->unitType;
    unit.IsEtherAndIEField = model->isEtherAndIEField;
    found.push_back(std::move(unit));
  });
  // Appended after whatever the list already holds.
  unitList.insert(unitList.end(), std::make_move_iterator(found.begin()),
                  std::make_move_iterator(found.end()));
  return result;
}

int32_t MRVCpuSystemW::ReadSystemInformation(const std::vector<SYSTEMINFORMATION>& sysInfos) {
  void* server = _pESCpuSysW.live(kClass, "ReadSystemInformation");
  const std::vector<uint8_t> records =
      cpusystem::requestRecords(sysInfos, {{kClass, "ReadSystemInformation"}, "sysInfos"});
  return foundation::call(server, interfaces::ESCpuSystemW::ReadSystemInformation,
                          static_cast<int32_t>(sysInfos.size()), records.data());
}

int32_t MRVCpuSystemW::GetSystemInformationSize(int32_t& lplSize) {
  void* server = _pESCpuSysW.live(kClass, "GetSystemInformationSize");
  return foundation::call(server, interfaces::ESCpuSystemW::GetSystemInformationSize, &lplSize);
}

int32_t MRVCpuSystemW::GetSystemInformationData(std::vector<uint8_t>& lpucSystemInformationData,
                                                int32_t& lplSize) {
  void* server = _pESCpuSysW.live(kClass, "GetSystemInformationData");
  if (lpucSystemInformationData.empty()) {
    throwOutOfRange("GetSystemInformationData", "lpucSystemInformationData is empty");
  }
  // The server writes up to lplSize bytes into the array; a larger size than the array holds
  // would have it write past the array's end.
  if (lplSize > 0 && static_cast<std::size_t>(lplSize) > lpucSystemInformationData.size()) {
    throwOutOfRange("GetSystemInformationData",
                    "lplSize " + std::to_string(lplSize) +
                        " exceeds the length of lpucSystemInformationData (" +
                        std::to_string(lpucSystemInformationData.size()) + ")");
  }
  return foundation::call(server, interfaces::ESCpuSystemW::GetSystemInformationData,
                          lpucSystemInformationData.data(), &lplSize);
}

int32_t MRVCpuSystemW::GetSlotInformation(const char* operation, IqrSlotInfo& slotInfo) {
  return cpusystem::readSlotInformation(_pESCpuSysW.live(kClass, operation), {kClass, operation},
                                        slotInfo);
}

}  // namespace Morvane
