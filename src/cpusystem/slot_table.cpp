// The decoders of the slot-status, XY and product blocks of a system-information answer.
#include "cpusystem/slot_table.h"

#include <string_view>

#include "foundation/text.h"

namespace Morvane::cpusystem {
namespace {

constexpr foundation::Operation kOperation{"MRVCpuSystemW", "GetSlotInformation"};
constexpr std::size_t kPositions = IqrSlotInfo::MaxSlotCount;
constexpr uint16_t kActiveBit = 0x8000;

// Entry of the product chain, offsets from the entry's first byte:
//    0  u16    E, the number of 16-bit words after this one; the next entry begins at 2 + 2E
//    2  u16    entry mark: 0 to 255 the entry is present, above 255 the chain ends here
//    4  20 B   not read
//   24  16 B   product number, ANSI; no NUL of its own when all 16 bytes are used
//   40  ...    unit model text, ANSI, NUL-terminated
constexpr std::size_t kEntryWords = 0;
constexpr std::size_t kEntryMark = 2;
constexpr std::size_t kProductNumber = 24;
constexpr std::size_t kModelText = 40;
constexpr uint16_t kLastPresentMark = 255;
constexpr std::size_t kProductNumberLength = 16;

// The 65 words of a block body, checked as a whole so that a short body writes nothing.
foundation::ByteReader positionWords(const foundation::ByteReader& body) {
  return foundation::ByteReader(body.span(0, 2 * kPositions));
}

// The NUL-terminated ANSI text at `offset`; a text whose NUL lies past the answer is cut short.
String ansiTextAt(const foundation::ByteReader& body, std::size_t offset, const char* argument) {
  const auto bytes = body.rest(offset);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto nul = text.find('\0');
  if (nul == std::string_view::npos) throw foundation::ShortBuffer();
  return foundation::incoming<foundation::AnsiText>(text.substr(0, nul), kOperation, argument);
}

}  // namespace

void getSlotInfo(const foundation::ByteReader& body, IqrSlotInfo& slotInfo) {
  const auto words = positionWords(body);
  for (std::size_t p = 0; p < kPositions; ++p) {
    if ((words.u16(2 * p) & kActiveBit) != 0) slotInfo.IsSlotActive[p] = true;
  }
}

void getXYTableInfo(const foundation::ByteReader& body, IqrSlotInfo& slotInfo) {
  const auto words = positionWords(body);
  for (std::size_t p = 0; p < kPositions; ++p) slotInfo.XyTopNum[p] = words.u16(2 * p);
}

// The chain ends at an entry mark above 255. Every entry up to that mark must lie inside the
// answer: the closing entry's header, and a present entry's 2 + 2E bytes and both texts up to
// their NUL; an answer that ends first is cut short (ShortBuffer), however neatly it ends. A
// chain longer than the table stops at its 65th entry, since position 64 is the last there is.
void getProductInfo(const foundation::ByteReader& body, IqrSlotInfo& slotInfo) {
  std::size_t entry = 0;
  for (std::size_t k = 0; k < kPositions; ++k) {
    const std::size_t words = body.u16(entry + kEntryWords);
    if (body.u16(entry + kEntryMark) > kLastPresentMark) return;
    const std::size_t length = 2 + 2 * words;
    if (!body.holds(entry, length)) throw foundation::ShortBuffer();

    // A product number that fills its 16 bytes runs on into the model text, and the cut to 16
    // characters yields exactly the product number; a shorter one ends at its NUL and is not
    // taken.
    const String productText = ansiTextAt(body, entry + kProductNumber, "ProductNum");
    if (productText.size() >= kProductNumberLength) {
      slotInfo.ProductNum[k] = productText.substr(0, kProductNumberLength);
    }
    slotInfo.UnitName[k] = ansiTextAt(body, entry + kModelText, "UnitName");
    entry += length;
  }
}

}  // namespace Morvane::cpusystem
