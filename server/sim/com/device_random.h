// ESDeviceRandomW: the random read of bit, word, double-word and quad-word devices in one call.
// Every name is checked before anything is written; a read that fails writes no value.
#pragma once

#include <cstdint>

#include "com/working_object.h"

namespace Morvane::sim::com {

class DeviceRandom : public WorkingObject<ESDeviceRandomW, DeviceRandom, UnicodeCommunication> {
 public:
  using WorkingObject::answer;
  using WorkingObject::WorkingObject;

  int32_t answer(At<ESDeviceRandomW::ReadDirect.index> /*slot*/, uint32_t bitCount,
                 uint32_t wordCount, uint32_t dwordCount, uint32_t qwordCount,
                 const char16_t* bitNames, const char16_t* wordNames, const char16_t* dwordNames,
                 const char16_t* qwordNames, int32_t errorCheck, uint16_t* bitValues,
                 uint16_t* wordValues, uint32_t* dwordValues, uint64_t* qwordValues);
};

}  // namespace Morvane::sim::com
