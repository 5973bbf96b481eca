// The CPU system objects of both classes.
#include "com/cpu_system.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "com/system_information.h"
#include "com/texts.h"
#include "com/unit_records.h"

namespace Morvane::sim::com {
namespace {

// The name buffer of CheckCPUType: 256 units, the last one always NUL.
constexpr std::size_t kNameUnits = 256;
// Unit number -1 asks for the product numbers of the whole system.
constexpr int32_t kWholeSystem = -1;
constexpr std::size_t kSearchedSlots = 64;

BasePositions positionsOf(const CpuDescription& cpu) {
  BasePositions positions{};
  positions[0] = {true, cpuIoNumber, cpu.productNumber, cpu.model};
  for (const auto& unit : cpu.units) {
    if (unit.slot < 0 || static_cast<std::size_t>(unit.slot) + 1 >= kPositions) continue;
    positions[static_cast<std::size_t>(unit.slot) + 1] = {unit.active, unit.startIo,
                                                          unit.productNumber, unit.model};
  }
  return positions;
}

// Slot i of the unit information and the system construction.
std::vector<UnitEntry> unitsBySlot(const CpuDescription& cpu) {
  std::vector<UnitEntry> slots(kSearchedSlots);
  for (const auto& unit : cpu.units) {
    if (unit.slot < 0 || static_cast<std::size_t>(unit.slot) >= kSearchedSlots) continue;
    slots[static_cast<std::size_t>(unit.slot)] = {unit.model, unit.serialNumber, unit.startIo};
  }
  return slots;
}

std::optional<std::vector<ProductEntry>> productEntries(const CpuDescription& cpu,
                                                        int32_t unitNumber) {
  std::vector<ProductEntry> entries;
  if (unitNumber == kWholeSystem) entries.push_back({0, cpuIoNumber, cpu.productNumber});
  for (const auto& unit : cpu.units) {
    if (unitNumber == kWholeSystem || unit.slot == unitNumber) {
      entries.push_back({static_cast<uint16_t>(unit.slot), unit.startIo, unit.productNumber});
    }
  }
  if (entries.empty()) return std::nullopt;
  return entries;
}

template <class Kind>
void putName(typename Kind::Unit* buffer, const std::string& model) {
  const auto name = fieldText<Kind>(model, kNameUnits);
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = typename Kind::Unit{};
}

}  // namespace

int32_t AnsiCpuSystem::answer(At<ESCpuSystem::CheckCPUType.index> /*slot*/, int32_t /*zero*/,
                              int32_t* cpuType, char* name) {
  return through(Operation::CheckCpuType, [&](CpuIndex cpu, const FaultDecision&) {
    if (name == nullptr) return result::invalidArgument;
    const CpuDescription& described = plant().cpu(cpu);
    if (cpuType != nullptr) *cpuType = described.cpuType;
    putName<AnsiText>(name, described.model);
    return result::ok;
  });
}

int32_t AnsiCpuSystem::answer(At<ESCpuSystem::GetSystemConstruction.index> /*slot*/,
                              uint8_t* record) {
  return through(Operation::SystemConstruction, [&](CpuIndex cpu, const FaultDecision&) {
    return putSystemConstruction(record, unitsBySlot(plant().cpu(cpu))) ? result::ok
                                                                        : result::invalidArgument;
  });
}

// The first record gets the entries of the slots, the second the CPU's own entry.
int32_t AnsiCpuSystem::answer(At<ESCpuSystem::GetUnitInformation.index> /*slot*/, uint8_t* slots,
                              uint8_t* single) {
  return through(Operation::UnitInformation, [&](CpuIndex cpu, const FaultDecision&) {
    const CpuDescription& described = plant().cpu(cpu);
    const std::vector<UnitEntry> own{{described.model, std::string(), cpuIoNumber}};
    // Both records are checked before either is written.
    if (!holdsUnitInformation(slots) || !holdsUnitInformation(single)) {
      return result::invalidArgument;
    }
    putUnitInformation(slots, unitsBySlot(described));
    putUnitInformation(single, own);
    return result::ok;
  });
}

// -1 gives the CPU's entry and every unit's; a slot number gives that slot's unit.
int32_t AnsiCpuSystem::answer(At<ESCpuSystem::GetProductNumberInformation.index> /*slot*/,
                              int32_t unitNumber, const int32_t* size, uint8_t* table) {
  return through(Operation::ProductNumberTable, [&](CpuIndex cpu, const FaultDecision& decision) {
    if (size == nullptr || table == nullptr || *size < static_cast<int32_t>(kProductTableSize)) {
      return result::invalidArgument;
    }
    const auto entries = productEntries(plant().cpu(cpu), unitNumber);
    if (!entries) return result::invalidArgument;
    const auto header = decision.malformation == Malformation::TableHeader
                            ? ProductTableHeader::WrongEntrySize
                            : ProductTableHeader::Sound;
    putProductNumberTable(std::span(table, kProductTableSize), *entries, header);
    return result::ok;
  });
}

int32_t UnicodeCpuSystem::answer(At<ESCpuSystemW::CheckCPUType.index> /*slot*/, int32_t /*zero*/,
                                 int32_t* cpuType, int32_t* series, void* /*none*/,
                                 char16_t* name) {
  return through(Operation::CheckCpuType, [&](CpuIndex cpu, const FaultDecision&) {
    if (name == nullptr) return result::invalidArgument;
    const CpuDescription& described = plant().cpu(cpu);
    if (cpuType != nullptr) *cpuType = described.cpuType;
    if (series != nullptr) *series = static_cast<int32_t>(described.series);
    putName<UnicodeText>(name, described.model);
    return result::ok;
  });
}

// The answer is built now, from the base as it is, and is ready after the access test has
// answered busy as often as the plant decides.
int32_t UnicodeCpuSystem::answer(At<ESCpuSystemW::ReadSystemInformation.index> /*slot*/,
                                 int32_t count, const uint8_t* records) {
  return through(
      Operation::ReadSystemInformation, [&](CpuIndex cpu, const FaultDecision& decision) {
        const auto numbers = readRequestNumbers(count, records);
        if (!numbers || !std::all_of(numbers->begin(), numbers->end(), answersInformation)) {
          return result::invalidArgument;
        }
        auto bytes = systemInformationAnswer(*numbers, positionsOf(plant().cpu(cpu)));
        if (decision.malformation == Malformation::BlockCount) miscountBlocks(bytes);
        if (decision.malformation == Malformation::CutShort) cutInsideLastBlock(bytes);
        answer_ = std::move(bytes);
        access().busyPolls = decision.busyReplies;
        return result::ok;
      });
}

int32_t UnicodeCpuSystem::answer(At<ESCpuSystemW::GetSystemInformationSize.index> /*slot*/,
                                 int32_t* size) {
  return through(Operation::SystemInformationSize, [&](CpuIndex, const FaultDecision&) {
    if (size == nullptr) return result::invalidArgument;
    if (!answer_) return result::noAnswer;
    if (access().busyPolls > 0) return result::notReady;
    *size = static_cast<int32_t>(answer_->size());
    return result::ok;
  });
}

// Never writes more than the size on entry says the buffer holds.
int32_t UnicodeCpuSystem::answer(At<ESCpuSystemW::GetSystemInformationData.index> /*slot*/,
                                 uint8_t* data, int32_t* size) {
  return through(Operation::SystemInformationData, [&](CpuIndex, const FaultDecision&) {
    if (size == nullptr || data == nullptr) return result::invalidArgument;
    if (!answer_) return result::noAnswer;
    if (access().busyPolls > 0) return result::notReady;
    if (*size < 0 || static_cast<std::size_t>(*size) < answer_->size()) {
      return result::invalidArgument;
    }
    std::memcpy(data, answer_->data(), answer_->size());
    *size = static_cast<int32_t>(answer_->size());
    return result::ok;
  });
}

}  // namespace Morvane::sim::com
