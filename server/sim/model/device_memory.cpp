// The device memory of one CPU, in pages made on the first non-zero write.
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
    Device& device = devices_[indexOf(info.code)];
    device.size = size == sizes.end() ? info.defaultSize : size->second;
    device.pages.resize(device.size / pageCells + 1);
  }
}

uint16_t DeviceMemory::get(const Device& device, uint32_t index) {
  const auto& page = device.pages[index / pageCells];
  return page ? (*page)[index % pageCells] : uint16_t{0};
}

void DeviceMemory::set(Device& device, uint32_t index, uint16_t value) {
  auto& page = device.pages[index / pageCells];
  if (!page) {
    if (value == 0) return;
    page = std::make_unique<Page>();
    page->fill(0);
  }
  (*page)[index % pageCells] = value;
}

uint32_t DeviceMemory::size(DeviceCode code) const { return devices_[indexOf(code)].size; }

int32_t DeviceMemory::checkRange(DeviceAddress address, uint32_t count) const {
  const uint64_t end = uint64_t{address.start} + count;
  return address.start < size(address.code) && end <= size(address.code) ? 0 : result::outOfRange;
}

void DeviceMemory::read(DeviceAddress address, uint32_t count, std::span<uint16_t> elements) const {
  const Device& device = devices_[indexOf(address.code)];
  if (deviceInfo(address.code).kind == DeviceKind::Word) {
    for (uint32_t i = 0; i < count; ++i) elements[i] = get(device, address.start + i);
    return;
  }
  std::fill_n(elements.begin(), elementsFor(DeviceKind::Bit, count), uint16_t{0});
  for (uint32_t point = 0; point < count; ++point) {
    if (get(device, address.start + point) != 0) {
      elements[point / 16] |= static_cast<uint16_t>(1U << (point % 16));
    }
  }
}

void DeviceMemory::write(DeviceAddress address, uint32_t count,
                         std::span<const uint16_t> elements) {
  Device& device = devices_[indexOf(address.code)];
  if (deviceInfo(address.code).kind == DeviceKind::Word) {
    for (uint32_t i = 0; i < count; ++i) set(device, address.start + i, elements[i]);
    return;
  }
  for (uint32_t point = 0; point < count; ++point) {
    const uint32_t element = elements[point / 16];
    set(device, address.start + point, static_cast<uint16_t>((element >> (point % 16)) & 1U));
  }
}

uint16_t DeviceMemory::cell(DeviceAddress address) const {
  return get(devices_[indexOf(address.code)], address.start);
}

void DeviceMemory::setCell(DeviceAddress address, uint16_t value) {
  const bool bit = deviceInfo(address.code).kind == DeviceKind::Bit;
  set(devices_[indexOf(address.code)], address.start,
      bit ? static_cast<uint16_t>(value != 0 ? 1 : 0) : value);
}

void DeviceMemory::clear() {
  for (Device& device : devices_) {
    for (auto& page : device.pages) page.reset();
  }
}

void DeviceMemory::forEachRun(
    const std::function<void(DeviceAddress, std::span<const uint16_t>)>& run) const {
  for (const DeviceInfo& info : deviceTable()) {
    const Device& device = devices_[indexOf(info.code)];
    std::vector<uint16_t> values;
    uint32_t first = 0;
    const auto flush = [&] {
      if (!values.empty()) run({info.code, first}, values);
      values.clear();
    };
    for (std::size_t p = 0; p < device.pages.size(); ++p) {
      if (!device.pages[p]) {
        flush();
        continue;
      }
      const uint32_t base = static_cast<uint32_t>(p) * pageCells;
      for (uint32_t i = 0; i < pageCells && base + i < device.size; ++i) {
        const uint16_t value = (*device.pages[p])[i];
        if (value == 0) {
          flush();
          continue;
        }
        if (values.empty()) first = base + i;
        values.push_back(value);
      }
    }
    flush();
  }
}

}  // namespace Morvane::sim
