// The device memory of one CPU: per device, a point (bit device) or a word (word device) per
// cell, kept in pages that are made on the first write of a non-zero value, so that a plant of
// large devices costs only what it uses. It holds no lock; the plant locks around it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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

  // Block access in elements (elementsFor) of 16, 32 or 64 bits: a word in each element, or 16
  // points from its lowest bit; a write keeps the low 16 bits of each element. The range and the
  // element count are the caller's to check first.
  template <class Element>
  void read(DeviceAddress address, uint32_t count, std::span<Element> elements) const;
  template <class Element>
  void write(DeviceAddress address, uint32_t count, std::span<const Element> elements);

  // One cell: a point (0 or 1) or a word.
  uint16_t cell(DeviceAddress address) const;
  void setCell(DeviceAddress address, uint16_t value);

  void clear();
  // Calls `run` for every run of non-zero cells, in device order.
  void forEachRun(const std::function<void(DeviceAddress, std::span<const uint16_t>)>& run) const;

 private:
  static constexpr uint32_t pageCells = 1024;
  using Page = std::array<uint16_t, pageCells>;
  struct Device {
    uint32_t size = 0;
    std::vector<std::unique_ptr<Page>> pages;  // null: all zero
  };
  static uint16_t get(const Device& device, uint32_t index);
  static void set(Device& device, uint32_t index, uint16_t value);
  // Calls run(offset, page, within, cells) for each stretch of [start, start + count) that lies
  // in one page: `offset` from start, page `page` from its cell `within`, `cells` long.
  template <class Run>
  static void forEachStretch(uint32_t start, uint32_t count, Run&& run);

  std::array<Device, 12> devices_;
};

}  // namespace Morvane::sim
