// The device memory of one CPU.
#include "device_memory.h"

#include <algorithm>

#include "morvane/sim/result_codes.h"

namespace Morvane::sim {

namespace {
std::size_t indexOf(DeviceCode code) { return static_cast<std::size_t>(code); }
}  // namespace

DeviceMemory::DeviceMemory(const std::map<DeviceCode, uint32_t>& sizes) {
  for (const DeviceInfo& info : deviceTable()) {
    const auto size = sizes.find(info.code);
    cells_[indexOf(info.code)].assign(size == sizes.end() ? info.defaultSize : size->second, 0);
  }
}

uint32_t DeviceMemory::size(DeviceCode code) const {
  return static_cast<uint32_t>(cells_[indexOf(code)].size());
}

int32_t DeviceMemory::checkRange(DeviceAddress address, uint32_t count) const {
  const uint64_t end = uint64_t{address.start} + count;
  return address.start < size(address.code) && end <= size(address.code) ? 0 : result::outOfRange;
}

void DeviceMemory::read(DeviceAddress address, uint32_t count, std::span<uint16_t> elements) const {
  const auto first = std::span(cells_[indexOf(address.code)]).subspan(address.start, count);
  if (deviceInfo(address.code).kind == DeviceKind::Word) {
    std::copy(first.begin(), first.end(), elements.begin());
    return;
  }
  std::fill_n(elements.begin(), elementsFor(DeviceKind::Bit, count), uint16_t{0});
  for (uint32_t point = 0; point < count; ++point) {
    if (first[point] != 0) elements[point / 16] |= static_cast<uint16_t>(1U << (point % 16));
  }
}

void DeviceMemory::write(DeviceAddress address, uint32_t count,
                         std::span<const uint16_t> elements) {
  const auto first = std::span(cells_[indexOf(address.code)]).subspan(address.start, count);
  if (deviceInfo(address.code).kind == DeviceKind::Word) {
    std::copy_n(elements.begin(), count, first.begin());
    return;
  }
  for (uint32_t point = 0; point < count; ++point) {
    first[point] = static_cast<uint16_t>((elements[point / 16] >> (point % 16)) & 1U);
  }
}

uint16_t DeviceMemory::cell(DeviceAddress address) const {
  return cells_[indexOf(address.code)][address.start];
}

void DeviceMemory::setCell(DeviceAddress address, uint16_t value) {
  const bool bit = deviceInfo(address.code).kind == DeviceKind::Bit;
  cells_[indexOf(address.code)][address.start] = bit ? uint16_t{value != 0} : value;
}

void DeviceMemory::clear() {
  for (auto& cells : cells_) std::fill(cells.begin(), cells.end(), uint16_t{0});
}

void DeviceMemory::forEachRun(
    const std::function<void(DeviceAddress, std::span<const uint16_t>)>& run) const {
  for (const DeviceInfo& info : deviceTable()) {
    const std::vector<uint16_t>& cells = cells_[indexOf(info.code)];
    auto begin = cells.begin();
    while ((begin = std::find_if(begin, cells.end(), [](uint16_t v) { return v != 0; })) !=
           cells.end()) {
      const auto end = std::find(begin, cells.end(), uint16_t{0});
      run({info.code, static_cast<uint32_t>(begin - cells.begin())},
          std::span<const uint16_t>(&*begin, static_cast<std::size_t>(end - begin)));
      begin = end;
    }
  }
}

}  // namespace Morvane::sim
