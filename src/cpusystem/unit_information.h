// The records of the ANSI CC-Link master search: the unit-information request with its entry
// buffers, and the system-construction request with its six tables. Each object owns the
// buffers that its records point at, so it neither copies nor moves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <morvane/records.h>

#include "foundation/operation.h"

namespace Morvane::cpusystem {

// The number of slots that the search asks about.
inline constexpr std::size_t kSearchedSlots = 64;

// Two _STUNITINFORMATION records: one for the entries of 64 slots and one for a single entry.
class UnitInformation {
 public:
  static constexpr std::size_t kEntrySize = 42;
  static constexpr std::size_t kRecordSize = 12;

  UnitInformation();
  UnitInformation(const UnitInformation&) = delete;
  UnitInformation& operator=(const UnitInformation&) = delete;

  // The records to lend to the server for the length of the call.
  uint8_t* slotsRecord() { return slotsRecord_.data(); }
  uint8_t* singleRecord() { return singleRecord_.data(); }

  // Texts of the entry of `slot` (0 to 63) in the 64-entry buffer, converted from ANSI; a text
  // that the code page cannot convert throws std::invalid_argument naming `operation`.
  String modelName(std::size_t slot, foundation::Operation operation) const;
  String serialNumber(std::size_t slot, foundation::Operation operation) const;

 private:
  String textOf(std::size_t slot, std::size_t offset, std::size_t taken,
                foundation::Operation operation, const char* argument) const;

  std::array<uint8_t, kSearchedSlots * kEntrySize> slotEntries_{};
  std::array<uint8_t, kEntrySize> singleEntry_{};
  std::array<uint8_t, kRecordSize> slotsRecord_{};
  std::array<uint8_t, kRecordSize> singleRecord_{};
};

// The _STSYSTEMCONSTRUCTION record and its six tables of 16-bit values.
class SystemConstruction {
 public:
  static constexpr std::size_t kRecordSize = 36;

  SystemConstruction();
  SystemConstruction(const SystemConstruction&) = delete;
  SystemConstruction& operator=(const SystemConstruction&) = delete;

  uint8_t* record() { return record_.data(); }

  // Element `slot` (0 to 63) of the start I/O table.
  uint16_t startIo(std::size_t slot) const;

 private:
  std::array<uint8_t, kRecordSize> record_{};
  std::array<uint8_t, 2 * 8> firstShortTable_{};
  std::array<uint8_t, 2 * 8> secondShortTable_{};
  std::array<uint8_t, 2 * kSearchedSlots> firstTable_{};
  std::array<uint8_t, 2 * kSearchedSlots> secondTable_{};
  std::array<uint8_t, 2 * kSearchedSlots> startIoTable_{};
  std::array<uint8_t, 2 * kSearchedSlots> lastTable_{};
};

}  // namespace Morvane::cpusystem
