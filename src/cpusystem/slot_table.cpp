// The decoders of the slot-status, XY and product blocks of a system-information answer.
#include "cpusystem/slot_table.h"

#include <bit>
#include <cstring>
#include <span>
#include <string_view>

#include "foundation/text.h"

namespace Morvane::cpusystem {
namespace {

constexpr std::size_t kPositions = IqrSlotInfo::MaxSlotCount;
constexpr uint16_t kActiveBit = 0x8000;

// Entry of the product chain, offsets from the entry's first byte:
//    0  u16    E, the number of 16-bit words after this one; the next entry begins at 2 + 2E
//    2  u16    entry mark: 0 to 255 the entry is present, above 255 the chain ends here
//    4  20 B   not read
//   24  16 B   product number, ANSI; no NUL of its own when all 16 bytes are used
//   40  ...    unit model text, ANSI, NUL-terminated
constexpr std::size_t kProductNumber = 24;
constexpr std::size_t kModelText = 40;
constexpr uint16_t kLastPresentMark = 255;
constexpr std::size_t kProductNumberLength = 16;

// The 65 words of a block body, checked as a whole so that a short body writes nothing, and
// then read without a check per word.
class PositionWords {
 public:
  explicit PositionWords(foundation::ByteReader& body)
      : bytes_(body.take(2 * kPositions).bytes().first<2 * kPositions>()) {}
  // Little-endian; on a little-endian host one load.
  uint16_t operator[](std::size_t p) const {
    if constexpr (std::endian::native == std::endian::little) {
      uint16_t word = 0;
      std::memcpy(&word, &bytes_[2 * p], sizeof word);
      return word;
    } else {
      return static_cast<uint16_t>(bytes_[2 * p] | (bytes_[2 * p + 1] << 8));
    }
  }

 private:
  std::span<const uint8_t, 2 * kPositions> bytes_;
};

// The bytes of the NUL-terminated ANSI text `offset` bytes on from `from`, without the NUL;
// a text whose NUL lies past the answer is cut short.
std::string_view ansiBytesAt(foundation::ByteReader from, std::size_t offset) {
  from.skip(offset);
  const auto bytes = from.bytes();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto nul = text.find('\0');
  if (nul == std::string_view::npos) throw foundation::ShortBuffer();
  return text.substr(0, nul);
}

}  // namespace

void getSlotInfo(foundation::ByteReader body, IqrSlotInfo& slotInfo) {
  const PositionWords words(body);
  for (std::size_t p = 0; p < kPositions; ++p) {
    if ((words[p] & kActiveBit) != 0) slotInfo.IsSlotActive[p] = true;
  }
}

void getXYTableInfo(foundation::ByteReader body, IqrSlotInfo& slotInfo) {
  const PositionWords words(body);
  for (std::size_t p = 0; p < kPositions; ++p) slotInfo.XyTopNum[p] = words[p];
}

// The chain ends at an entry mark above 255. Every entry up to that mark must lie inside the
// answer: the closing entry's header, and a present entry's 2 + 2E bytes and both texts up to
// their NUL; an answer that ends first is cut short (ShortBuffer), however neatly it ends. A
// chain longer than the table stops at its 65th entry, since position 64 is the last there is.
ProductChain::ProductChain(foundation::ByteReader body) {
  for (; present_ < kPositions; ++present_) {
    const foundation::ByteReader entry = body;
    auto header = entry;
    const std::size_t words = header.u16();       // offset 0
    if (header.u16() > kLastPresentMark) return;  // offset 2
    body.skip(2 + 2 * words);
    entries_[present_].productNumber = ansiBytesAt(entry, kProductNumber);
    entries_[present_].model = ansiBytesAt(entry, kModelText);
  }
}

void getProductInfo(const ProductChain& chain, foundation::Operation operation,
                    IqrSlotInfo& slotInfo) {
  std::size_t k = 0;
  for (const auto& [productText, modelText] : chain.entries()) {
    // A product number that fills its 16 bytes runs on into the model text, and the cut to 16
    // bytes yields exactly the product number (16 characters, unless some take two bytes); a
    // shorter one ends at its NUL and is not taken.
    if (productText.size() >= kProductNumberLength) {
      slotInfo.ProductNum[k] = foundation::incomingCut<foundation::AnsiText>(
          productText.substr(0, kProductNumberLength), operation, "ProductNum");
    }
    slotInfo.UnitName[k] =
        foundation::incoming<foundation::AnsiText>(modelText, operation, "UnitName");
    ++k;
  }
}

}  // namespace Morvane::cpusystem
