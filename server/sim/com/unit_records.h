// What ESCpuSystem answers about the base: the product-number table, the unit-information
// entries and the start I/O table of the system construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Morvane::sim::com {

inline constexpr std::size_t kProductTableSize = 2048;
inline constexpr std::size_t kMostProductEntries = 65;

struct ProductEntry {
  uint16_t slot = 0;
  uint16_t startIo = 0;
  std::string productNumber;
};

// How the table's header is written; anything but `Sound` stands for a malformed table.
enum class ProductTableHeader { Sound, WrongEntrySize, WrongWordCount };

// Writes the table of `entries` (at most kMostProductEntries) into `table`, which holds
// kProductTableSize bytes.
void putProductNumberTable(std::span<uint8_t> table, const std::vector<ProductEntry>& entries,
                           ProductTableHeader header = ProductTableHeader::Sound);

struct UnitEntry {
  std::string model;
  std::string serialNumber;
  uint16_t startIo = 0xFFFF;
};

// Fills the entry buffer that the _STUNITINFORMATION record at `record` points to with
// `units` (entry i for units[i]); never more entries than the record says the buffer holds.
// False for a record that is null, points nowhere or announces a negative count.
bool putUnitInformation(uint8_t* record, const std::vector<UnitEntry>& units);
// Whether putUnitInformation takes the record, so that a call with two records refuses both
// before it writes either.
bool holdsUnitInformation(const uint8_t* record);

// Writes start I/O number i of `units` into element i of the start I/O table that the
// _STSYSTEMCONSTRUCTION record at `record` points to, for the slots the record announces. False
// for a record that is null or points nowhere.
bool putSystemConstruction(uint8_t* record, const std::vector<UnitEntry>& units);

}  // namespace Morvane::sim::com
