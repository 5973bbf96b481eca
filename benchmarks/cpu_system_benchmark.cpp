// The product-number table of MRVCpuSystem and the decode of the slot-table answer of
// MRVCpuSystemW, each against the same decode done by hand over the same bytes. The slot table is
// decoded directly: the operations that read it wait 1 ms before every poll of the access test,
// which would be all that a benchmark of them measures.
#include <morvane/morvane.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "answering_server.h"
#include "bare_object.h"
#include "baseline_text.h"
#include "cpusystem/slot_table.h"
#include "cpusystem/system_information.h"
#include "null_server.h"
#include "pairs.h"

namespace Morvane::bench {
namespace {

using interfaces::ESCpuSystem;

constexpr uint16_t kCpuIo = 0x3E0;

// A product number of 16 characters, as the plant's units carry them.
std::string productNumber(std::size_t k) {
  std::string number = "2404110000000000";
  const std::string digits = std::to_string(k);
  number.replace(number.size() - digits.size(), digits.size(), digits);
  return number;
}

// The start I/O number of entry or position k: the CPU's first, then units 32 points apart.
uint16_t startIo(std::size_t k) { return k == 0 ? kCpuIo : static_cast<uint16_t>(0x20 * (k - 1)); }

// The 2048-byte product-number table of a base with `entries` modules, the CPU first.
std::vector<uint8_t> productTable(std::size_t entries) {
  std::vector<uint8_t> table(2048);
  putField16(table.data(), 0, static_cast<uint16_t>(3 + 10 * entries));
  putField16(table.data(), 2, static_cast<uint16_t>(entries));
  putField16(table.data(), 6, 10);
  for (std::size_t k = 0; k < entries; ++k) {
    uint8_t* entry = table.data() + 8 + 20 * k;
    putField16(entry, 0, static_cast<uint16_t>(k));
    putField16(entry, 2, startIo(k));
    std::memcpy(entry + 4, productNumber(k).data(), 16);
  }
  return table;
}

struct ProductTableAnswer {
  static constexpr auto slot = ESCpuSystem::GetProductNumberInformation;
  std::vector<uint8_t> table;
  int32_t operator()(int32_t, int32_t* size, uint8_t* buffer) const {
    std::memcpy(buffer, table.data(), std::min<std::size_t>(table.size(), 2048));
    *size = 2048;
    return 0;
  }
};

using ProductTableServer = AnsweringServer<ESCpuSystem, ProductTableAnswer>;

void unitProductNumbers(benchmark::State& state) {
  const ComApartment apartment;
  ProductTableServer server{ProductTableAnswer{productTable(sizeOf(state))}};
  std::unique_ptr<MRVCpuSystem> cpu;
  MRVCpuSystem::CreateCpuSystem(cpu);
  std::vector<ProductNumInfo> units;
  for (auto _ : state) benchmark::DoNotOptimize(cpu->GetUnitProductNumberInformation(units));
}

// A zero-filled 2048-byte table, one slot call, the three header checks, one record per entry,
// and the entries that are not the CPU's moved into the caller's new array.
void unitProductNumbersByHand(benchmark::State& state) {
  const ComApartment apartment;
  ProductTableServer server{ProductTableAnswer{productTable(sizeOf(state))}};
  const BareObject<ESCpuSystem> object;
  std::vector<ProductNumInfo> units;
  for (auto _ : state) {
    std::vector<uint8_t> table(2048);
    int32_t size = 2048;
    int32_t result =
        call(object.get(), ESCpuSystem::GetProductNumberInformation, -1, &size, table.data());
    std::vector<ProductNumInfo> entries;
    const uint16_t words = field16(table.data(), 0);
    const uint16_t count = field16(table.data(), 2);
    if (result == 0 && words >= 3 && words <= 653 && count <= 65 &&
        field16(table.data(), 6) == 10) {
      entries.reserve(count);
      for (std::size_t k = 0; k < count; ++k) {
        const uint8_t* entry = table.data() + 8 + 20 * k;
        ProductNumInfo info;
        info.SlotNum = field16(entry, 0);
        info.IoNum = field16(entry, 2);
        info.ProductNum = ansiField(entry + 4, 16);
        entries.push_back(std::move(info));
      }
    } else if (result == 0) {
      result = -1;
    }
    std::vector<ProductNumInfo> found;
    found.reserve(entries.size());
    for (auto& entry : entries) {
      if (entry.IoNum != kCpuIo) found.push_back(std::move(entry));
    }
    units = std::move(found);
    benchmark::DoNotOptimize(result);
  }
}
const Pair kUnitProductNumbers{"MRVCpuSystem::GetUnitProductNumberInformation", &unitProductNumbers,
                               &unitProductNumbersByHand, kTableEntries};

// The answer to the three slot-table requests for a base with `entries` modules: the
// slot-status and XY blocks of 65 words, and a product chain of `entries` entries closed by an
// entry marked 0xFFFF.
std::vector<uint8_t> slotAnswer(std::size_t entries) {
  std::vector<uint8_t> answer(4 + 130 + 2 + 130 + 2);
  putField16(answer.data(), 0, 3);
  putField16(answer.data(), 2, 65);
  putField16(answer.data(), 134, 65);
  for (std::size_t p = 0; p < 65; ++p) {
    putField16(answer.data(), 4 + 2 * p, p < entries ? 0x8000 : 0);
    putField16(answer.data(), 136 + 2 * p, startIo(p));
  }
  const std::string model = "RJ71GF11-T2";
  for (std::size_t k = 0; k < entries; ++k) {
    std::vector<uint8_t> entry(40 + model.size() + 1);
    putField16(entry.data(), 0, static_cast<uint16_t>((entry.size() - 2) / 2));
    std::memcpy(entry.data() + 24, productNumber(k).data(), 16);
    std::memcpy(entry.data() + 40, model.data(), model.size());
    answer.insert(answer.end(), entry.begin(), entry.end());
  }
  const uint8_t closing[4] = {1, 0, 0xFF, 0xFF};
  answer.insert(answer.end(), closing, closing + 4);
  putField16(answer.data(), 266, static_cast<uint16_t>((answer.size() - 268) / 2));
  return answer;
}

void decodeSlotAnswer(benchmark::State& state) {
  const auto answer = slotAnswer(sizeOf(state));
  const foundation::Operation operation{"MRVCpuSystemW", "GetUnitProductNumberInformation"};
  for (auto _ : state) {
    IqrSlotInfo slotInfo;
    if (!cpusystem::decodeSlotAnswer(answer, operation, slotInfo)) {
      state.SkipWithError("the answer was refused");
      break;
    }
    benchmark::DoNotOptimize(slotInfo.UnitName.data());
  }
}

// The ANSI text from `offset` to its NUL, which must lie inside the answer.
bool textAt(const std::vector<uint8_t>& answer, std::size_t offset, std::size_t& length) {
  if (offset >= answer.size()) return false;
  const void* nul = std::memchr(answer.data() + offset, 0, answer.size() - offset);
  if (nul == nullptr) return false;
  length = static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - answer.data()) - offset;
  return true;
}

// Block count, the two 65-word blocks located from L1 and L2, and the product chain entry by
// entry, every read inside the answer; the whole answer is checked (the entries' texts found)
// before the table is written, so that a malformed answer leaves it as it was.
bool decodeSlotAnswerByHand(const std::vector<uint8_t>& answer, IqrSlotInfo& slotInfo) {
  const uint8_t* a = answer.data();
  const std::size_t size = answer.size();
  if (size < 4 || field16(a, 0) != 3) return false;
  const std::size_t slotStatus = 4;
  const std::size_t lengthOfXy = slotStatus + 2 * std::size_t{field16(a, 2)};
  if (slotStatus + 130 > size || lengthOfXy + 2 > size) return false;
  const std::size_t xy = lengthOfXy + 2;
  const std::size_t products = xy + 2 * std::size_t{field16(a, lengthOfXy)} + 2;
  if (xy + 130 > size || products > size) return false;
  struct Entry {
    std::size_t at, productLength, modelLength;
  };
  std::array<Entry, 65> entries;
  std::size_t present = 0;
  for (std::size_t at = products; present < 65; ++present) {
    if (at + 4 > size) return false;
    const std::size_t words = field16(a, at);
    if (field16(a, at + 2) > 255) break;
    Entry& entry = entries[present];
    entry.at = at;
    if (!textAt(answer, at + 24, entry.productLength) ||
        !textAt(answer, at + 40, entry.modelLength)) {
      return false;
    }
    at += 2 + 2 * words;
    if (at > size) return false;
  }
  for (std::size_t p = 0; p < 65; ++p) {
    if ((field16(a, slotStatus + 2 * p) & 0x8000) != 0) slotInfo.IsSlotActive[p] = true;
    slotInfo.XyTopNum[p] = field16(a, xy + 2 * p);
  }
  for (std::size_t k = 0; k < present; ++k) {
    const Entry& entry = entries[k];
    if (entry.productLength >= 16) slotInfo.ProductNum[k] = ansiText(a + entry.at + 24, 16);
    slotInfo.UnitName[k] = ansiText(a + entry.at + 40, entry.modelLength);
  }
  return true;
}

void decodeSlotAnswerByHand(benchmark::State& state) {
  const auto answer = slotAnswer(sizeOf(state));
  for (auto _ : state) {
    IqrSlotInfo slotInfo;
    if (!decodeSlotAnswerByHand(answer, slotInfo)) {
      state.SkipWithError("the answer was refused");
      break;
    }
    benchmark::DoNotOptimize(slotInfo.UnitName.data());
  }
}
const Pair kSlotAnswer{"MRVCpuSystemW::slot-table answer decode", &decodeSlotAnswer,
                       &decodeSlotAnswerByHand, kTableEntries};

}  // namespace
}  // namespace Morvane::bench
