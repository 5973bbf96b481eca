// The table of the ten simulated classes.
#include "com/classes.h"

#include <array>

#include "com/communication.h"
#include "com/cpu_system.h"
#include "com/device_block.h"
#include "com/device_random.h"
#include "com/special_unit.h"
#include "com/system.h"

namespace Morvane::sim::com {
namespace {

template <class Simulated>
int32_t create(const std::shared_ptr<Plant>& plant, const interfaces::Guid& interfaceId,
               void** object) {
  return Simulated::create(interfaceId, object, plant);
}

template <class Interface, class Simulated>
constexpr SimulatedClass entry() {
  return {Interface::classId, Interface::name, &create<Simulated>};
}

constexpr std::array kClasses{
    entry<ESCommunication, AnsiCommunication>(),
    entry<ESCommunicationW, UnicodeCommunication>(),
    entry<ESCpuSystem, AnsiCpuSystem>(),
    entry<ESCpuSystemW, UnicodeCpuSystem>(),
    entry<ESDeviceBlock, AnsiDeviceBlock>(),
    entry<ESDeviceBlockW, UnicodeDeviceBlock>(),
    entry<ESDeviceRandomW, DeviceRandom>(),
    entry<ESSpecialUnitW, SpecialUnit>(),
    entry<ESSystem, AnsiSystem>(),
    entry<ESSystemW, UnicodeSystem>(),
};

}  // namespace

std::span<const SimulatedClass> simulatedClasses() { return kClasses; }

int32_t createObject(const interfaces::Guid& classId, const std::shared_ptr<Plant>& plant,
                     const interfaces::Guid& interfaceId, void** object) {
  for (const auto& simulated : kClasses) {
    if (simulated.classId == classId) return simulated.create(plant, interfaceId, object);
  }
  *object = nullptr;
  return platform::kClassNotRegistered;
}

}  // namespace Morvane::sim::com
