// ESSpecialUnitW: SLMP requests to a unit of the connected CPU's system. The request set last
// is sent by SLMPCommandSendRecieve; the answer of the last exchange is kept for GetSLMPSize and
// GetSLMPData. GetLastError gives the result code of the object's last SLMP operation.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "com/working_object.h"

namespace Morvane::sim::com {

class SpecialUnit : public WorkingObject<ESSpecialUnitW, SpecialUnit, UnicodeCommunication> {
 public:
  using WorkingObject::WorkingObject;

  using WorkingObject::answer;
  int32_t answer(At<ESSpecialUnitW::GetLastError.index> /*slot*/);
  int32_t answer(At<ESSpecialUnitW::SetSLMPData.index> /*slot*/, int32_t count,
                 const uint8_t* request);
  int32_t answer(At<ESSpecialUnitW::SLMPCommandSendRecieve.index> /*slot*/, int32_t network,
                 int32_t station, int32_t ioNumber, int32_t bufferSize);
  int32_t answer(At<ESSpecialUnitW::GetSLMPSize.index> /*slot*/, int32_t* size);
  int32_t answer(At<ESSpecialUnitW::GetSLMPData.index> /*slot*/, const int32_t* offset,
                 int32_t* size, uint8_t* data);

 private:
  int32_t remember(int32_t result) {
    lastError_ = result;
    return result;
  }

  std::optional<std::vector<uint8_t>> request_;
  std::optional<std::vector<uint8_t>> answer_;
  std::atomic<int32_t> lastError_{result::ok};
};

}  // namespace Morvane::sim::com
