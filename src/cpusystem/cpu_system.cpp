// MRVCpuSystem: the wrapper of ESCpuSystem.
#include <morvane/cpu_system.h>

#include <utility>
#include <vector>

#include <morvane/interfaces/server.h>

#include "cpusystem/constants.h"
#include "cpusystem/cpu_type.h"
#include "cpusystem/model_table.h"
#include "cpusystem/product_number_table.h"
#include "cpusystem/unit_information.h"
#include "foundation/allocation.h"
#include "foundation/factory.h"
#include "foundation/lifecycle.h"
#include "foundation/result.h"
#include "foundation/slot.h"

namespace Morvane {

namespace {
constexpr const char* kClass = "MRVCpuSystem";
// Asks for the product numbers of the whole system: the CPU's entry and the units'.
constexpr int32_t kWholeSystem = -1;

// The steps of GetProductNumberInformation, for `operation`, the one that the caller called.
int32_t productNumbers(const detail::ServerObject& self, foundation::Operation operation,
                       int32_t unitNumber, std::vector<ProductNumInfo>& productNumInfos) {
  void* server = self.live(operation.className, operation.name);
  productNumInfos = std::vector<ProductNumInfo>{};
  std::vector<uint8_t> table = foundation::zeroFilled<uint8_t>(cpusystem::kProductTableSize,
                                                               {operation, "the product table"});
  // Set to the buffer's size and never read back.
  auto size = static_cast<int32_t>(table.size());
  const int32_t result =
      foundation::call(server, interfaces::ESCpuSystem::GetProductNumberInformation, unitNumber,
                       &size, table.data());
  if (result != 0) return result;
  return cpusystem::decodeProductNumberTable(table, operation, productNumInfos)
             ? 0
             : foundation::kLibraryFailure;
}

// The steps of GetUnitProductNumberInformation, for `operation`.
int32_t unitProductNumbers(const detail::ServerObject& self, foundation::Operation operation,
                           std::vector<ProductNumInfo>& productNumInfos) {
  std::vector<ProductNumInfo> entries;
  const int32_t result = productNumbers(self, operation, kWholeSystem, entries);
  std::vector<ProductNumInfo> units;
  foundation::reserveFor(units, entries.size(), {operation, "the unit list"});
  for (auto& entry : entries) {
    if (entry.IoNum != cpusystem::kCpuIoNumber) units.push_back(std::move(entry));
  }
  productNumInfos = std::move(units);
  return result;
}
}  // namespace

MRVCpuSystem::MRVCpuSystem(detail::ServerObject object) : _pESCpuSys(std::move(object)) {}

MRVCpuSystem::~MRVCpuSystem() = default;

int32_t MRVCpuSystem::CreateCpuSystem(std::unique_ptr<MRVCpuSystem>& pMRVCpuSys) {
  return foundation::create<interfaces::ESCpuSystem>(pMRVCpuSys);
}

void MRVCpuSystem::Dispose() { _pESCpuSys.release(); }

int32_t MRVCpuSystem::Attach(const MRVCommunication& mrvComm) {
  return foundation::attach<interfaces::ESCpuSystem>(_pESCpuSys, kClass, mrvComm.pESComm());
}

int32_t MRVCpuSystem::Detach() {
  return foundation::detach<interfaces::ESCpuSystem>(_pESCpuSys, kClass);
}

int32_t MRVCpuSystem::IsAccess() {
  return foundation::isAccess<interfaces::ESCpuSystem>(_pESCpuSys, kClass);
}

int32_t MRVCpuSystem::CheckCPUType(String& cpuName) {
  return cpusystem::checkCpuType<interfaces::ESCpuSystem>(_pESCpuSys, {kClass, "CheckCPUType"},
                                                          cpuName);
}

int32_t MRVCpuSystem::GetProductNumberInformation(int32_t unitNumber,
                                                  std::vector<ProductNumInfo>& productNumInfos) {
  return productNumbers(_pESCpuSys, {kClass, "GetProductNumberInformation"}, unitNumber,
                        productNumInfos);
}

int32_t MRVCpuSystem::GetCpuProductNumberInformation(String& productNum) {
  std::vector<ProductNumInfo> entries;
  const int32_t result =
      productNumbers(_pESCpuSys, {kClass, "GetCpuProductNumberInformation"}, kWholeSystem, entries);
  productNum = String{};
  for (const auto& entry : entries) {
    if (entry.IoNum == cpusystem::kCpuIoNumber) {
      productNum = entry.ProductNum;
      break;
    }
  }
  return result;
}

int32_t MRVCpuSystem::GetUnitProductNumberInformation(
    std::vector<ProductNumInfo>& productNumInfos) {
  return unitProductNumbers(_pESCpuSys, {kClass, "GetUnitProductNumberInformation"},
                            productNumInfos);
}

int32_t MRVCpuSystem::SearchCCLinkMaster(std::vector<PlcUnitInfo>& unitList) {
  const foundation::Operation operation{kClass, "SearchCCLinkMaster"};
  void* server = _pESCpuSys.live(kClass, operation.name);
  unitList.clear();
  cpusystem::UnitInformation units;
  int32_t result = foundation::call(server, interfaces::ESCpuSystem::GetUnitInformation,
                                    units.slotsRecord(), units.singleRecord());
  if (result != 0) return result;
  cpusystem::SystemConstruction construction;
  result = foundation::call(server, interfaces::ESCpuSystem::GetSystemConstruction,
                            construction.record());
  if (result != 0) return result;
  // A failure here does not stop the search: the units are listed without product numbers.
  std::vector<ProductNumInfo> productNumbers;
  result = unitProductNumbers(_pESCpuSys, operation, productNumbers);

  std::vector<PlcUnitInfo> found;
  foundation::reserveFor(found, cpusystem::kSearchedSlots, {operation, "unitList"});
  for (std::size_t slot = 0; slot < cpusystem::kSearchedSlots; ++slot) {
    const String model = units.modelName(slot, operation);
    PlcUnitInfo unit;
    unit.IsIQR = false;
    unit.SlotNum = static_cast<int32_t>(slot);
    const uint16_t startIo = construction.startIo(slot);
    unit.XyTop = startIo;
    unit.SerialNum = units.serialNumber(slot, operation);
    for (const auto& productNumber : productNumbers) {
      if (productNumber.IoNum == startIo) unit.ProductNum = productNumber.ProductNum;
    }
    const auto unitType = cpusystem::qlModelFor(model, startIo);
    if (!unitType) continue;
    unit.UnitType = *unitType;
    found.push_back(std::move(unit));
  }
  unitList = std::move(found);
  return result;
}

}  // namespace Morvane
