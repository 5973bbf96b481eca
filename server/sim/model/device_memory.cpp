// The device memory of one CPU, in pages made on the first non-zero write.
#include "device_memory.h"

#include <algorithm>

#include "morvane/sim/result_codes.h"

namespace Morvane::sim {

namespace {
// Keeps each device's cells in pages of 1024, where a null page stands for zeros. Block access to
// word devices works through forEachStretch a page at a time, while bit devices go point by point
// through get and set. Only checkRange tests bounds, so it has to come before any access with an
// unchecked address. The DeviceCode value is used directly as the index into devices_.
std::size_t indexOf(DeviceCode code) { return static_cast<std::size_t>(code); }
}  // namespace

DeviceMemory::DeviceMemory(const std::map<DeviceCode, uint32_t>& sizes) {
  for (const DeviceInfo& info : deviceTable()) {
    const auto size = sizes.find(info.code);
    Device& device = devices_[indexOf(info.code)];
    device.size = size == sizes.end() ? info.defaultSize : size->second;
    // The extra page holds the remainder: 1000 cells need 1000 / 1024 + 1 = 1 page. An exact
    // multiple such as 8192 gets 9, the last one unused.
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
    // Writing zero to an unmade page changes nothing readable, so no page is made for it.
    if (value == 0) return;
    page = std::make_unique<Page>();
    page->fill(0);
  }
  (*page)[index % pageCells] = value;
}

uint32_t DeviceMemory::size(DeviceCode code) const { return devices_[indexOf(code)].size; }

int32_t DeviceMemory::checkRange(DeviceAddress address, uint32_t count) const {
  // The sum is taken in 64 bits because 32 would wrap: start 10 with count 0xFFFFFFFF would give
  // an end of 9 and pass.
  const uint64_t end = uint64_t{address.start} + count;
  // The start itself must lie inside the device, so a count of 0 at its end is still out of range.
  return address.start < size(address.code) && end <= size(address.code) ? 0 : result::outOfRange;
}

template <class Run>
void DeviceMemory::forEachStretch(uint32_t start, uint32_t count, Run&& run) {
  for (uint32_t offset = 0; offset < count;) {
    const uint32_t index = start + offset;
    const uint32_t within = index % pageCells;
    // For start 1000 and count 100, the first stretch is 24 cells of page 0 from cell 1000, the
    // second 76 cells of page 1 from cell 0.
    const uint32_t cells = std::min(count - offset, pageCells - within);
    run(offset, index / pageCells, within, cells);
    offset += cells;
  }
}

// A word device is copied a page at a time; a page never written reads as zeros.
template <class Element>
void DeviceMemory::read(DeviceAddress address, uint32_t count, std::span<Element> elements) const {
  const Device& device = devices_[indexOf(address.code)];
  if (deviceInfo(address.code).kind == DeviceKind::Word) {
    forEachStretch(address.start, count,
                   [&](uint32_t offset, std::size_t page, uint32_t within, uint32_t cells) {
                     const auto into = elements.subspan(offset, cells);
                     if (const auto& held = device.pages[page]) {
                       std::copy_n(held->begin() + within, cells, into.begin());
                     } else {
                       std::fill(into.begin(), into.end(), Element{0});
                     }
                   });
    return;
  }
  // The loop below only sets bits, so the elements are cleared first; this also leaves the unused
  // high bits of the last element at 0.
  std::fill_n(elements.begin(), elementsFor(DeviceKind::Bit, count), Element{0});
  for (uint32_t point = 0; point < count; ++point) {
    if (get(device, address.start + point) != 0) {
      // Point 17 lands in bit 1 of element 1, whatever the element's width.
      elements[point / 16] |= static_cast<Element>(Element{1} << (point % 16));
    }
  }
}

// A word device is written a page at a time; a page stays unmade while only zeros go to it.
template <class Element>
void DeviceMemory::write(DeviceAddress address, uint32_t count, std::span<const Element> elements) {
  Device& device = devices_[indexOf(address.code)];
  // The zero test below uses the narrowed value too, so a 32-bit element of 0x10000 counts as
  // zero.
  const auto word = [](Element element) { return static_cast<uint16_t>(element); };
  if (deviceInfo(address.code).kind == DeviceKind::Word) {
    forEachStretch(address.start, count,
                   [&](uint32_t offset, std::size_t page, uint32_t within, uint32_t cells) {
                     const auto from = elements.subspan(offset, cells);
                     auto& held = device.pages[page];
                     if (!held) {
                       if (std::all_of(from.begin(), from.end(),
                                       [&](Element element) { return word(element) == 0; })) {
                         return;
                       }
                       held = std::make_unique<Page>();
                       held->fill(0);
                     }
                     std::transform(from.begin(), from.end(), held->begin() + within, word);
                   });
    return;
  }
  for (uint32_t point = 0; point < count; ++point) {
    const auto element = word(elements[point / 16]);
    set(device, address.start + point, static_cast<uint16_t>((element >> (point % 16)) & 1U));
  }
}

// The template bodies are in this source file, so other files can link only against the element
// types instantiated here.
template void DeviceMemory::read(DeviceAddress, uint32_t, std::span<uint16_t>) const;
template void DeviceMemory::read(DeviceAddress, uint32_t, std::span<uint32_t>) const;
template void DeviceMemory::read(DeviceAddress, uint32_t, std::span<uint64_t>) const;
template void DeviceMemory::write(DeviceAddress, uint32_t, std::span<const uint16_t>);
template void DeviceMemory::write(DeviceAddress, uint32_t, std::span<const uint32_t>);
template void DeviceMemory::write(DeviceAddress, uint32_t, std::span<const uint64_t>);

uint16_t DeviceMemory::cell(DeviceAddress address) const {
  return get(devices_[indexOf(address.code)], address.start);
}

void DeviceMemory::setCell(DeviceAddress address, uint16_t value) {
  // Any non-zero value is stored as 1 in a bit device, which keeps its cells to 0 or 1.
  const bool bit = deviceInfo(address.code).kind == DeviceKind::Bit;
  set(devices_[indexOf(address.code)], address.start,
      bit ? static_cast<uint16_t>(value != 0 ? 1 : 0) : value);
}

void DeviceMemory::clear() {
  for (Device& device : devices_) {
    // Only the pages are released; the page slots and the device sizes stay as constructed.
    for (auto& page : device.pages) page.reset();
  }
}

// Gathers adjacent non-zero cells and hands them over when a zero cell, an unmade page or the
// device's end breaks the run. A run may continue across two made pages. The span points into a
// buffer that is cleared right after the callback, so the callback must copy what it wants to
// keep.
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
      // The last page may reach past the device's end, so the size bounds the scan as well.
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
