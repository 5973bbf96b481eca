// Packing the device names of one kind for the random read.
#include "device/packed_name_list.h"

#include <algorithm>
#include <limits>

#include "device/buffers.h"
#include "foundation/allocation.h"

namespace Morvane::device {

namespace {

// The server expects room for 15 characters and a NUL per entry.
constexpr uint32_t kUnitsPerEntry = 16;

// What the present names take, each with its NUL. A sum that overflows could never be
// allocated.
std::size_t unitsNeeded(const std::vector<OptString>& names, foundation::Sizing sizing) {
  std::size_t needed = 0;
  for (const auto& name : names) {
    if (!name) continue;
    const std::size_t units = name->size() + 1;
    if (units > std::numeric_limits<std::size_t>::max() - needed) {
      foundation::refuseAllocation(sizing, names.size(), "its names do not fit in one buffer");
    }
    needed += units;
  }
  return needed;
}

}  // namespace

// The buffer gets 16 units per entry, and the names are packed in one pass over the list. The
// server is told no size, so a list whose present names need more is packed again into one
// buffer of the size they take: that only keeps long names inside it.
PackedNameList::PackedNameList(const std::vector<OptString>& names, foundation::Sizing sizing)
    : count_(countOf(names.size(), sizing)),
      size_(scaledCount(count_, kUnitsPerEntry, sizing)),
      units_(foundation::zeroFilledArray<char16_t>(size_, sizing)) {
  if (pack(names)) return;
  size_ = unitsNeeded(names, sizing);
  units_ = foundation::zeroFilledArray<char16_t>(size_, sizing);
  pack(names);
}

bool PackedNameList::pack(const std::vector<OptString>& names) {
  // The buffer's address and size in locals, which the copies cannot change.
  char16_t* const units = units_.get();
  const std::size_t size = size_;
  std::size_t position = 0;
  for (const auto& name : names) {
    if (!name) continue;
    if (name->size() >= size - position) return false;  // the name and its NUL
    std::copy(name->begin(), name->end(), units + position);
    position += name->size();
    units[position++] = u'\0';
  }
  return true;
}

}  // namespace Morvane::device
