// Decoding of the product-number table.
#include "cpusystem/product_number_table.h"

#include "foundation/bytes.h"
#include "foundation/text.h"

namespace Morvane::cpusystem {
namespace {

// The product-number table, little-endian:
//    0         u16    number of words after this one, 3 to 653 (3 header words and at most
//                     65 entries of 10 words); not compared with N
//    2         u16    N, the number of entries, at most 65
//    4         u16    not read
//    6         u16    words per entry, exactly 10
//    8 + 20k   20 B   entry k
// Entry:
//    0         u16    slot number
//    2         u16    start I/O number
//    4         16 B   product number, ANSI, up to its NUL or all 16 bytes
constexpr std::size_t kWordCount = 0;
constexpr std::size_t kEntryCount = 2;
constexpr std::size_t kEntryWords = 6;
constexpr std::size_t kFirstEntry = 8;
constexpr uint16_t kFewestWords = 3;
constexpr uint16_t kMostWords = 653;
constexpr uint16_t kMostEntries = 65;
constexpr uint16_t kWordsPerEntry = 10;

constexpr std::size_t kEntrySize = 2 * kWordsPerEntry;
constexpr std::size_t kSlotNumber = 0;
constexpr std::size_t kIoNumber = 2;
constexpr std::size_t kProductNumber = 4;
constexpr std::size_t kProductNumberLength = 16;

constexpr foundation::Operation kOperation{"MRVCpuSystem", "GetProductNumberInformation"};

}  // namespace

std::optional<std::vector<ProductNumInfo>> decodeProductNumberTable(
    std::span<const uint8_t> table) {
  const foundation::ByteReader bytes(table);
  try {
    const uint16_t words = bytes.u16(kWordCount);
    if (words < kFewestWords || words > kMostWords) return std::nullopt;
    const uint16_t count = bytes.u16(kEntryCount);
    if (count > kMostEntries) return std::nullopt;
    if (bytes.u16(kEntryWords) != kWordsPerEntry) return std::nullopt;

    std::vector<ProductNumInfo> entries(count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t entry = kFirstEntry + kEntrySize * k;
      entries[k].SlotNum = bytes.u16(entry + kSlotNumber);
      entries[k].IoNum = bytes.u16(entry + kIoNumber);
      entries[k].ProductNum = foundation::incomingField<foundation::AnsiText>(
          bytes.span(entry + kProductNumber, kProductNumberLength), kOperation, "ProductNum");
    }
    return entries;
  } catch (const foundation::ShortBuffer&) {
    // Only a table shorter than the server's buffer could get here.
    return std::nullopt;
  }
}

}  // namespace Morvane::cpusystem
