// Building the unit-information and system-construction requests, and reading their answers.
#include "cpusystem/unit_information.h"

#include "foundation/bytes.h"
#include "foundation/text.h"

namespace Morvane::cpusystem {
namespace {

// _STUNITINFORMATION, 12 bytes:
//    0  i32   0 in every request of the library
//    4  i32   number of entries that the buffer holds
//    8  addr  entry buffer, 42 bytes per entry, zero-filled
// Unit-information entry, 42 bytes (entry i at 42 i; in the 64-entry buffer, slot i):
//    0  8 B   not read
//    8  18 B  model name, ANSI, taken up to its NUL and at most 17 bytes
//   26  16 B  serial number, ANSI, taken up to its NUL and at most 16 bytes
constexpr std::size_t kUnitFirst = 0;
constexpr std::size_t kUnitCount = 4;
constexpr std::size_t kUnitBuffer = 8;
constexpr std::size_t kModelName = 8;
constexpr std::size_t kModelNameTaken = 17;
constexpr std::size_t kSerialNumber = 26;
constexpr std::size_t kSerialNumberTaken = 16;

// _STSYSTEMCONSTRUCTION, 36 bytes:
//    0  i32   63
//    4  i32   0
//    8  i32   64
//   12  addr  table of 8 values, not read
//   16  addr  table of 8 values, not read
//   20  addr  table of 64 values, not read
//   24  addr  table of 64 values, not read
//   28  addr  table of 64 values: element i is the start I/O number of slot i
//   32  addr  table of 64 values, not read
constexpr std::size_t kConstructionFirst = 0;
constexpr std::size_t kConstructionSecond = 4;
constexpr std::size_t kConstructionThird = 8;
constexpr std::size_t kTables = 12;
constexpr std::size_t kStartIo = 28;
constexpr int32_t kFirstValue = 63;
constexpr int32_t kSecondValue = 0;
constexpr int32_t kThirdValue = 64;

template <std::size_t N>
void fillUnitRecord(std::array<uint8_t, UnitInformation::kRecordSize>& record,
                    const std::array<uint8_t, N>& entries) {
  foundation::putI32(record, kUnitFirst, 0);
  foundation::putI32(record, kUnitCount, static_cast<int32_t>(N / UnitInformation::kEntrySize));
  foundation::putAddress(record, kUnitBuffer, entries.data());
}

}  // namespace

UnitInformation::UnitInformation() {
  fillUnitRecord(slotsRecord_, slotEntries_);
  fillUnitRecord(singleRecord_, singleEntry_);
}

String UnitInformation::modelName(std::size_t slot, foundation::Operation operation) const {
  return textOf(slot, kModelName, kModelNameTaken, operation, "model name");
}

String UnitInformation::serialNumber(std::size_t slot, foundation::Operation operation) const {
  return textOf(slot, kSerialNumber, kSerialNumberTaken, operation, "SerialNum");
}

String UnitInformation::textOf(std::size_t slot, std::size_t offset, std::size_t taken,
                               foundation::Operation operation, const char* argument) const {
  foundation::ByteReader entries(slotEntries_);
  entries.skip(kEntrySize * slot + offset);
  return foundation::incomingField<foundation::AnsiText>(entries.take(taken).bytes(), operation,
                                                         argument);
}

SystemConstruction::SystemConstruction() {
  foundation::putI32(record_, kConstructionFirst, kFirstValue);
  foundation::putI32(record_, kConstructionSecond, kSecondValue);
  foundation::putI32(record_, kConstructionThird, kThirdValue);
  const void* tables[] = {firstShortTable_.data(), secondShortTable_.data(), firstTable_.data(),
                          secondTable_.data(),     startIoTable_.data(),     lastTable_.data()};
  for (std::size_t i = 0; i < std::size(tables); ++i) {
    foundation::putAddress(record_, kTables + 4 * i, tables[i]);
  }
}

// Read through the address that the record holds at offset 28 after the call: normally the
// table the library lent, but a server may point the record at a table of its own, which has
// the same 64 values. A server that clears the address leaves the lent table, all zero.
uint16_t SystemConstruction::startIo(std::size_t slot) const {
  foundation::ByteReader record(record_);
  record.skip(kStartIo);
  const auto* table = static_cast<const uint8_t*>(record.address());
  if (table == nullptr) table = startIoTable_.data();
  foundation::ByteReader values(std::span(table, startIoTable_.size()));
  values.skip(2 * slot);
  return values.u16();
}

}  // namespace Morvane::cpusystem
