// The refusals of the device calls' counts.
#include "device/buffers.h"

namespace Morvane::device {

void refuseScaledCount(uint32_t count, uint32_t factor, Sizing sizing) {
  foundation::refuseAllocation(sizing, count,
                               "times " + std::to_string(factor) + " it does not fit in 32 bits");
}

}  // namespace Morvane::device
