// Packing the device names of one kind for the random read.
#include "device/packed_name_list.h"

#include <algorithm>
#include <limits>
#include <new>

#include "device/buffers.h"
#include "foundation/allocation.h"

namespace Morvane::device {

namespace {

// The server expects room for 15 characters and a NUL per entry.
constexpr uint32_t kUnitsPerEntry = 16;

// What the present names take, each with its NUL. A sum that overflows could never be
// allocated.
std::size_t unitsNeeded(const std::vector<OptString>& names) {
  std::size_t needed = 0;
  for (const auto& name : names) {
    if (!name) continue;
    const std::size_t units = name->size() + 1;
    if (units > std::numeric_limits<std::size_t>::max() - needed) throw std::bad_alloc();
    needed += units;
  }
  return needed;
}

}  // namespace

// The buffer gets its final size before anything is packed: 16 units per entry, or more when the
// present names need more. The server is told no size, so a larger buffer only keeps long names
// inside it.
PackedNameList::PackedNameList(const std::vector<OptString>& names)
    : count_(countOf(names.size())),
      size_(std::max<std::size_t>(scaledCount(count_, kUnitsPerEntry), unitsNeeded(names))),
      units_(foundation::zeroFilledArray<char16_t>(size_)) {
  std::size_t position = 0;
  for (const auto& name : names) {
    if (!name) continue;
    std::copy(name->begin(), name->end(), units_.get() + position);
    position += name->size();
    units_[position++] = u'\0';
  }
}

}  // namespace Morvane::device
