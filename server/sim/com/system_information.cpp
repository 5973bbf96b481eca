// Reading system-information requests and building their answer.
#include "com/system_information.h"

#include <span>

#include "com/texts.h"
#include "kit/record_fields.h"

namespace Morvane::sim::com {
namespace {

// _STSYSTEMINFORMATION, 16 bytes: 0 u16 number | 2 u16 read offset | 4 u16 read size |
// 6 u16 option information | 8 4 x u16 option data. Only the number is read.
constexpr std::size_t kRequestSize = 16;
constexpr std::size_t kNumber = 0;
constexpr int32_t kMostRequests = 16;

// The answer; every length counts 16-bit words:
//    0  u16  number of blocks
//    2  u16  L1, then the L1 words of block 1; then L2 and block 2; and so on.
//
// Slot-status block (0x231): 65 words, word p for position p; bit 15 set when active.
// Start I/O block (0x233): 65 words, word p the start I/O number of position p.
// Product block (0x335): a chain of entries, entry k for position k, up to the last mounted
// position, then an entry whose mark ends the chain:
//    0  u16    E, the words of the entry after this one
//    2  u16    mark: 0 for a present entry, 0xFFFF ends the chain
//    4  20 B   zero
//   24  16 B   product number, ANSI, no NUL when all 16 bytes are used
//   40  ...    model text, ANSI, NUL-terminated, padded to a whole word
constexpr uint16_t kActive = 0x8000;
constexpr uint16_t kPresentMark = 0;
constexpr uint16_t kChainEnd = 0xFFFF;
constexpr std::size_t kEntryHead = 24;
constexpr std::size_t kProductNumberLength = 16;

class Words {
 public:
  void add(uint16_t word) {
    bytes_.push_back(static_cast<uint8_t>(word));
    bytes_.push_back(static_cast<uint8_t>(word >> 8));
  }
  void add(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    if (bytes_.size() % 2 != 0) bytes_.push_back(0);
  }
  std::size_t words() const { return bytes_.size() / 2; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

Words slotStatusBlock(const BasePositions& positions) {
  Words block;
  for (const auto& position : positions) block.add(position.active ? kActive : uint16_t{0});
  return block;
}

Words startIoBlock(const BasePositions& positions) {
  Words block;
  for (const auto& position : positions) block.add(position.startIo);
  return block;
}

std::vector<uint8_t> productEntryBody(const BasePosition& position) {
  // After E: the mark, 20 bytes, the product number, the model text and its NUL.
  std::vector<uint8_t> body(kEntryHead + kProductNumberLength - 2, 0);
  kit::putU16(body, 0, kPresentMark);
  const auto product = fieldText<AnsiText>(position.productNumber, kProductNumberLength + 1);
  std::copy(product.begin(), product.end(), body.begin() + (kEntryHead - 2));
  const auto model = fieldText<AnsiText>(position.model, 256);
  body.insert(body.end(), model.begin(), model.end());
  body.push_back(0);
  if (body.size() % 2 != 0) body.push_back(0);
  return body;
}

Words productBlock(const BasePositions& positions) {
  std::size_t last = 0;
  for (std::size_t p = 0; p < positions.size(); ++p) {
    if (positions[p].active) last = p;
  }
  Words block;
  for (std::size_t p = 0; p <= last; ++p) {
    const auto body = productEntryBody(positions[p]);
    block.add(static_cast<uint16_t>(body.size() / 2));
    block.add(body);
  }
  block.add(uint16_t{1});
  block.add(kChainEnd);
  return block;
}

Words blockFor(uint16_t number, const BasePositions& positions) {
  switch (number) {
    case kSlotStatusInformation:
      return slotStatusBlock(positions);
    case kStartIoInformation:
      return startIoBlock(positions);
    default:
      return productBlock(positions);
  }
}

}  // namespace

std::optional<std::vector<uint16_t>> readRequestNumbers(int32_t count, const uint8_t* records) {
  if (count < 0 || count > kMostRequests || (count > 0 && records == nullptr)) return std::nullopt;
  const std::span requests(records, kRequestSize * static_cast<std::size_t>(count));
  std::vector<uint16_t> numbers;
  for (std::size_t at = 0; at < requests.size(); at += kRequestSize)
    numbers.push_back(kit::u16At(requests.subspan(at, kRequestSize), kNumber));
  return numbers;
}

bool answersInformation(uint16_t number) {
  return number == kSlotStatusInformation || number == kStartIoInformation ||
         number == kProductInformation;
}

std::vector<uint8_t> systemInformationAnswer(const std::vector<uint16_t>& numbers,
                                             const BasePositions& positions) {
  Words answer;
  answer.add(static_cast<uint16_t>(numbers.size()));
  for (const uint16_t number : numbers) {
    const Words block = blockFor(number, positions);
    answer.add(static_cast<uint16_t>(block.words()));
    answer.add(block.bytes());
  }
  return answer.bytes();
}

void miscountBlocks(std::vector<uint8_t>& answer) {
  kit::putU16(answer, 0, static_cast<uint16_t>(kit::u16At(answer, 0) + 1));
}

void cutInsideLastBlock(std::vector<uint8_t>& answer) {
  const uint16_t blocks = kit::u16At(answer, 0);
  if (blocks == 0) return;
  std::size_t lengthAt = 2;
  for (uint16_t block = 1; block < blocks; ++block)
    lengthAt += 2 + 2 * std::size_t{kit::u16At(answer, lengthAt)};
  const std::size_t body = lengthAt + 2;
  answer.resize(body + (answer.size() - body) / 2);
}

}  // namespace Morvane::sim::com
