// ESCpuSystem and ESCpuSystemW: what the connected CPU tells about itself and its base. The
// ANSI class answers the CPU type, the product-number table, the unit information and the
// system construction; the Unicode class the CPU type and system information, whose answer is
// collected after the request (the access test answers busy meanwhile).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "com/working_object.h"

namespace Morvane::sim::com {

class AnsiCpuSystem : public WorkingObject<ESCpuSystem, AnsiCpuSystem, AnsiCommunication> {
 public:
  using WorkingObject::answer;
  using WorkingObject::WorkingObject;

  int32_t answer(At<ESCpuSystem::CheckCPUType.index> /*slot*/, int32_t /*zero*/, int32_t* cpuType,
                 char* name);
  int32_t answer(At<ESCpuSystem::GetSystemConstruction.index> /*slot*/, uint8_t* record);
  int32_t answer(At<ESCpuSystem::GetUnitInformation.index> /*slot*/, uint8_t* slots,
                 uint8_t* single);
  int32_t answer(At<ESCpuSystem::GetProductNumberInformation.index> /*slot*/, int32_t unitNumber,
                 const int32_t* size, uint8_t* table);
};

class UnicodeCpuSystem
    : public WorkingObject<ESCpuSystemW, UnicodeCpuSystem, UnicodeCommunication> {
 public:
  using WorkingObject::answer;
  using WorkingObject::WorkingObject;

  int32_t answer(At<ESCpuSystemW::CheckCPUType.index> /*slot*/, int32_t /*zero*/, int32_t* cpuType,
                 int32_t* series, void* /*none*/, char16_t* name);
  int32_t answer(At<ESCpuSystemW::ReadSystemInformation.index> /*slot*/, int32_t count,
                 const uint8_t* records);
  int32_t answer(At<ESCpuSystemW::GetSystemInformationSize.index> /*slot*/, int32_t* size);
  int32_t answer(At<ESCpuSystemW::GetSystemInformationData.index> /*slot*/, uint8_t* data,
                 int32_t* size);

 private:
  // The answer of the last request, once collected.
  std::optional<std::vector<uint8_t>> answer_;
};

}  // namespace Morvane::sim::com
