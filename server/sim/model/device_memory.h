// The device memory of one CPU: one array per device, a point (bit device) or a word (word
// device) per cell. It holds no lock; the plant locks around it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "morvane/sim/devices.h"

namespace Morvane::sim {

class DeviceMemory {
 public:
  explicit DeviceMemory(const std::map<DeviceCode, uint32_t>& sizes);

  uint32_t size(DeviceCode code) const;
  // 0, or result::outOfRange when [start, start + count) leaves the device.
  int32_t checkRange(DeviceAddress address, uint32_t count) const;

  // Block access in elements (elementsFor); the range and the element count are the caller's to
  // check first.
  void read(DeviceAddress address, uint32_t count, std::span<uint16_t> elements) const;
  void write(DeviceAddress address, uint32_t count, std::span<const uint16_t> elements);

  // One cell: a point (0 or 1) or a word.
  uint16_t cell(DeviceAddress address) const;
  void setCell(DeviceAddress address, uint16_t value);

  void clear();
  // Calls `run` for every run of non-zero cells, in device order.
  void forEachRun(const std::function<void(DeviceAddress, std::span<const uint16_t>)>& run) const;

 private:
  std::array<std::vector<uint16_t>, 12> cells_;
};

}  // namespace Morvane::sim
