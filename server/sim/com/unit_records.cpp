// Writing the product-number table, the unit-information entries and the system construction.
#include "com/unit_records.h"

#include <algorithm>
#include <optional>

#include "com/texts.h"
#include "kit/record_fields.h"

namespace Morvane::sim::com {
namespace {

// Product-number table:
//    0        u16   words after this one: 3 + 10 N
//    2        u16   N
//    4        u16   0
//    6        u16   words per entry, 10
//    8 + 20k  20 B  entry k: 0 u16 slot | 2 u16 start I/O | 4 16 B product number, ANSI
constexpr std::size_t kWordCount = 0;
constexpr std::size_t kEntryCount = 2;
constexpr std::size_t kWordsPerEntryAt = 6;
constexpr uint16_t kWordsPerEntry = 10;
constexpr uint16_t kHeaderWords = 3;
constexpr std::size_t kFirstEntry = 8;
constexpr std::size_t kProductEntrySize = 20;
constexpr std::size_t kProductNumberLength = 16;

// _STUNITINFORMATION, 12 bytes: 0 i32 (0) | 4 i32 entries the buffer holds | 8 entry buffer.
// Entry, 42 bytes: 0 8 B zero | 8 18 B model name, ANSI | 26 16 B serial number, ANSI.
constexpr std::size_t kUnitRecordSize = 12;
constexpr std::size_t kUnitCount = 4;
constexpr std::size_t kUnitBuffer = 8;
constexpr std::size_t kUnitEntrySize = 42;
constexpr std::size_t kModelName = 8;
constexpr std::size_t kModelNameLength = 18;
constexpr std::size_t kSerialNumber = 26;
constexpr std::size_t kSerialNumberLength = 16;

// _STSYSTEMCONSTRUCTION, 36 bytes: 8 i32 slots of the 64-value tables | 28 address of the
// start I/O table. The other tables stay as lent.
constexpr std::size_t kConstructionSize = 36;
constexpr std::size_t kSlots = 8;
constexpr std::size_t kStartIoTable = 28;
constexpr std::size_t kMostSlots = 64;

// A 16-byte field that takes all 16 characters without a NUL of its own.
void putFullField(std::span<uint8_t> field, const std::string& utf8) {
  std::fill(field.begin(), field.end(), uint8_t{0});
  const auto text = fieldText<AnsiText>(utf8, field.size() + 1);
  std::copy(text.begin(), text.end(), field.begin());
}

}  // namespace

void putProductNumberTable(std::span<uint8_t> table, const std::vector<ProductEntry>& entries,
                           ProductTableHeader header) {
  std::fill(table.begin(), table.end(), uint8_t{0});
  const auto count = std::min(entries.size(), kMostProductEntries);
  auto words = static_cast<uint16_t>(kHeaderWords + kWordsPerEntry * count);
  if (header == ProductTableHeader::WrongWordCount) words = 2;
  kit::putU16(table, kWordCount, words);
  kit::putU16(table, kEntryCount, static_cast<uint16_t>(count));
  kit::putU16(table, kWordsPerEntryAt,
              header == ProductTableHeader::WrongEntrySize ? uint16_t{9} : kWordsPerEntry);
  for (std::size_t k = 0; k < count; ++k) {
    const auto entry = table.subspan(kFirstEntry + kProductEntrySize * k, kProductEntrySize);
    kit::putU16(entry, 0, entries[k].slot);
    kit::putU16(entry, 2, entries[k].startIo);
    putFullField(entry.subspan(4, kProductNumberLength), entries[k].productNumber);
  }
}

namespace {
// The entries that the record's buffer holds, or nothing for a record that is not taken.
std::optional<std::span<uint8_t>> unitEntries(const uint8_t* record) {
  if (record == nullptr) return std::nullopt;
  const std::span<const uint8_t> fields(record, kUnitRecordSize);
  const auto held = kit::i32At(fields, kUnitCount);
  auto* buffer = kit::addressAt<uint8_t>(fields, kUnitBuffer);
  if (held < 0 || held > static_cast<int32_t>(kMostSlots) || (held > 0 && buffer == nullptr)) {
    return std::nullopt;
  }
  return std::span(buffer, kUnitEntrySize * static_cast<std::size_t>(held));
}
}  // namespace

bool holdsUnitInformation(const uint8_t* record) { return unitEntries(record).has_value(); }

bool putUnitInformation(uint8_t* record, const std::vector<UnitEntry>& units) {
  const auto lent = unitEntries(record);
  if (!lent) return false;
  const std::span<uint8_t> entries = *lent;
  const std::size_t held = entries.size() / kUnitEntrySize;
  std::fill(entries.begin(), entries.end(), uint8_t{0});
  const auto count = std::min(units.size(), held);
  for (std::size_t i = 0; i < count; ++i) {
    const auto entry = entries.subspan(kUnitEntrySize * i, kUnitEntrySize);
    putText<AnsiText>(entry.subspan(kModelName, kModelNameLength), units[i].model);
    putFullField(entry.subspan(kSerialNumber, kSerialNumberLength), units[i].serialNumber);
  }
  return true;
}

bool putSystemConstruction(uint8_t* record, const std::vector<UnitEntry>& units) {
  if (record == nullptr) return false;
  const std::span<const uint8_t> fields(record, kConstructionSize);
  const auto slots = kit::i32At(fields, kSlots);
  auto* table = kit::addressAt<uint8_t>(fields, kStartIoTable);
  if (slots < 0 || slots > static_cast<int32_t>(kMostSlots) || table == nullptr) return false;
  const std::span values(table, 2 * static_cast<std::size_t>(slots));
  for (std::size_t i = 0; i < static_cast<std::size_t>(slots); ++i) {
    kit::putU16(values, 2 * i, i < units.size() ? units[i].startIo : uint16_t{0xFFFF});
  }
  return true;
}

}  // namespace Morvane::sim::com
