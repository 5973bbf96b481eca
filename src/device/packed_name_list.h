// The device names of one kind, packed for the random read: each present name's UTF-16 units
// and one NUL, one name after another, in a zero-filled buffer of 16 units per entry.
#pragma once

#include <morvane/records.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/allocation.h"

namespace Morvane::device {

class PackedNameList {
 public:
  // Packs `names` in list order. Absent entries are skipped but counted; names are copied
  // literally. Throws AllocationError, named by `sizing`, when the buffer cannot be allocated.
  PackedNameList(const std::vector<OptString>& names, foundation::Sizing sizing);

  // The number of entries, absent ones included: the count the server is given.
  uint32_t count() const noexcept { return count_; }
  // The packed units; a valid address even for an empty list. Owned by this object.
  const char16_t* data() const noexcept { return units_.get(); }
  std::size_t size() const noexcept { return size_; }

 private:
  // Packs the present names into the buffer; false, having written only inside it, when they
  // need more units than it has.
  bool pack(const std::vector<OptString>& names);

  uint32_t count_;
  std::size_t size_;
  std::unique_ptr<char16_t[]> units_;
};

}  // namespace Morvane::device
