// The default plant and its IQR CPU, which most simulator tests work on.
#pragma once

#include <gtest/gtest.h>
#include <morvane/sim/plant.h>

#include <vector>

namespace Morvane::sim {

// TEST_F builds a new fixture for each test, so writes, faults and rules never carry over to the
// next.
class PlantTest : public ::testing::Test {
 protected:
  static std::vector<uint16_t> read(const Plant& from, CpuIndex cpu, std::string_view device,
                                    uint32_t count) {
    // The filler exposes an element that the read leaves untouched, which zeros could hide.
    std::vector<uint16_t> elements(elementsFor(kindOf(device), count), 0xEEEE);
    EXPECT_EQ(from.readBlock(cpu, device, count, elements), 0) << device;
    return elements;
  }
  std::vector<uint16_t> read(std::string_view device, uint32_t count, CpuIndex cpu) const {
    return read(*plant, cpu, device, count);
  }
  std::vector<uint16_t> read(std::string_view device, uint32_t count) const {
    return read(*plant, iqr, device, count);
  }
  static DeviceKind kindOf(std::string_view device) {
    return deviceInfo(parseDeviceName(device).address.code).kind;
  }

  std::shared_ptr<Plant> plant = Plant::makeDefault();
  // Members are initialised in declaration order, so this must stay below plant, which it
  // dereferences.
  CpuIndex iqr = *plant->findCpu("iqr");
};

}  // namespace Morvane::sim
