// Decoding of the product-number table.
#include "cpusystem/product_number_table.h"

#include <utility>

#include "foundation/allocation.h"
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
constexpr uint16_t kFewestWords = 3;
constexpr uint16_t kMostWords = 653;
constexpr uint16_t kMostEntries = 65;
constexpr uint16_t kWordsPerEntry = 10;
constexpr std::size_t kEntrySize = 2 * kWordsPerEntry;
constexpr std::size_t kProductNumberLength = 16;

ProductNumInfo entryOf(foundation::ByteReader entry, foundation::Operation operation) {
  ProductNumInfo info;
  info.SlotNum = entry.u16();                                         // offset 0
  info.IoNum = entry.u16();                                           // offset 2
  info.ProductNum = foundation::incomingField<foundation::AnsiText>(  // offset 4
      entry.take(kProductNumberLength).bytes(), operation, "ProductNum");
  return info;
}

}  // namespace

bool decodeProductNumberTable(std::span<const uint8_t> table, foundation::Operation operation,
                              std::vector<ProductNumInfo>& entries) {
  foundation::ByteReader bytes(table);
  try {
    const uint16_t words = bytes.u16();  // offset 0
    if (words < kFewestWords || words > kMostWords) return false;
    const uint16_t count = bytes.u16();  // offset 2
    if (count > kMostEntries) return false;
    bytes.skip(2);                                    // offset 4
    if (bytes.u16() != kWordsPerEntry) return false;  // offset 6

    std::vector<ProductNumInfo> decoded;
    foundation::reserveFor(decoded, count, {operation, "the product table's entry count"});
    for (std::size_t k = 0; k < count; ++k) {
      decoded.push_back(entryOf(bytes.take(kEntrySize), operation));  // offset 8 + 20k
    }
    entries = std::move(decoded);
    return true;
  } catch (const foundation::ShortBuffer&) {
    // Only a table shorter than the server's buffer could get here.
    return false;
  }
}

}  // namespace Morvane::cpusystem
