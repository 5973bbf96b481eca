// The slot tables that the library decodes out of the CPU's system information, and the three
// decoders of the answer's blocks. Internal: callers never see these tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <morvane/records.h>

#include "foundation/bytes.h"
#include "foundation/operation.h"

namespace Morvane {

namespace cpusystem {
// What a start I/O number holds before any answer wrote it.
inline constexpr uint16_t kNoStartIo = 0xFFFE;

template <std::size_t N>
constexpr std::array<uint16_t, N> noStartIo() {
  std::array<uint16_t, N> values{};
  values.fill(kNoStartIo);
  return values;
}
}  // namespace cpusystem

// The slot table of an IQR system: per position 0 to 64 whether a unit is active, its start
// I/O number, its model text and its product number. The arrays keep their identity.
class IqrSlotInfo {
 public:
  static constexpr int32_t MaxSlotCount = 65;

  int32_t UnitCount = 0;
  std::array<bool, MaxSlotCount> IsSlotActive{};
  std::array<uint16_t, MaxSlotCount> XyTopNum = cpusystem::noStartIo<MaxSlotCount>();
  std::array<String, MaxSlotCount> UnitName;
  std::array<String, MaxSlotCount> ProductNum;
};

// The table of the same kind with 64 positions and no product numbers; no operation fills it.
class SlotInfo {
 public:
  static constexpr int32_t MaxSlotCount = 64;

  int32_t UnitCount = 0;
  std::array<bool, MaxSlotCount> IsSlotActive{};
  std::array<uint16_t, MaxSlotCount> XyTopNum = cpusystem::noStartIo<MaxSlotCount>();
  std::array<String, MaxSlotCount> UnitName;
};

namespace cpusystem {

// Each decoder reads the body of one block from the cursor `body`, which stands at the body's
// first byte and ends where the answer ends, so a block may be read on into the blocks after it,
// never past the answer. A read past the answer throws foundation::ShortBuffer, and the caller
// then drops the table it was decoding into. Texts are ANSI; a text the code page cannot convert
// throws std::invalid_argument naming `operation`, the operation that asked for the table.

// Slot-status block: word p is position p; bit 15 set makes it active, a clear bit changes
// nothing (the decoder never sets false).
void getSlotInfo(foundation::ByteReader body, IqrSlotInfo& slotInfo);

// XY block: word p is the start I/O number of position p; all 65 are written.
void getXYTableInfo(foundation::ByteReader body, IqrSlotInfo& slotInfo);

// The product block, a chain of entries, entry k for position k, walked once: the two texts of
// each present entry, found inside the answer without their NULs. Made before the table is
// written, so that an answer that the chain runs out of (ShortBuffer) writes nothing.
class ProductChain {
 public:
  explicit ProductChain(foundation::ByteReader body);

  struct Texts {
    std::string_view productNumber;
    std::string_view model;
  };
  std::span<const Texts> entries() const { return std::span(entries_).first(present_); }

 private:
  std::array<Texts, IqrSlotInfo::MaxSlotCount> entries_{};
  std::size_t present_ = 0;
};

// Product block: the texts of `chain` into positions 0 on.
void getProductInfo(const ProductChain& chain, foundation::Operation operation,
                    IqrSlotInfo& slotInfo);

// The number of positions that forEachActiveSlot can visit.
inline constexpr std::size_t kActivePositions = IqrSlotInfo::MaxSlotCount - 1;

// Calls visit(slot, position) for every active position 1 to 64 in ascending order, with the
// slot number position - 1. Position 0 is never visited.
template <class Visit>
void forEachActiveSlot(const IqrSlotInfo& slotInfo, Visit&& visit) {
  for (std::size_t position = 1; position < slotInfo.IsSlotActive.size(); ++position) {
    if (slotInfo.IsSlotActive[position]) visit(static_cast<uint16_t>(position - 1), position);
  }
}

}  // namespace cpusystem
}  // namespace Morvane
