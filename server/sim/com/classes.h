// The ten simulated classes: their identifiers and names, and the creation of their objects
// over one plant.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <morvane/sim/plant.h>

#include "platform/com_runtime.h"

namespace Morvane::sim::com {

struct SimulatedClass {
  interfaces::Guid classId;
  const char* name = nullptr;  // the interface's name, as the registry shows the class
  int32_t (*create)(const std::shared_ptr<Plant>& plant, const interfaces::Guid& interfaceId,
                    void** object) = nullptr;
};

std::span<const SimulatedClass> simulatedClasses();

// Creates an object of `classId` on `plant`; kClassNotRegistered for a class that is not one
// of the ten.
int32_t createObject(const interfaces::Guid& classId, const std::shared_ptr<Plant>& plant,
                     const interfaces::Guid& interfaceId, void** object);

}  // namespace Morvane::sim::com
