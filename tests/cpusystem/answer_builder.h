// Builders of server answers for the CPU system tests: the three-block system-information
// answer with its product chain, and the scripts that serve it through the fake.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake/server_test.h"

namespace Morvane::test {

inline void putWord(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

inline void putWordAt(std::vector<uint8_t>& bytes, std::size_t offset, uint16_t value) {
  bytes.at(offset) = static_cast<uint8_t>(value);
  bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

// One entry of the product chain.
struct ProductEntry {
  ProductEntry(std::string product, std::string modelText, uint16_t entryMark = 0,
               std::optional<uint16_t> entryWords = std::nullopt)
      : productNumber(std::move(product)),
        model(std::move(modelText)),
        mark(entryMark),
        words(entryWords) {}

  std::string productNumber;  // at most 16 bytes; 16 leave no NUL before the model text
  std::string model;
  uint16_t mark;
  std::optional<uint16_t> words;  // E; by default the entry's own length
};

// A system-information answer in the layout of the slot table: block count, slot-status block,
// XY block and product block, each with its length word.
struct SlotAnswer {
  uint16_t blockCount = 3;
  std::vector<uint16_t> slotStatus = std::vector<uint16_t>(65, 0);
  std::vector<uint16_t> startIo = std::vector<uint16_t>(65, 0);
  std::vector<ProductEntry> products;
  bool terminator = true;  // a last entry with mark 256 closes the chain

  // Offsets of the block bodies in bytes().
  static std::size_t slotStatusBody() { return 4; }
  std::size_t startIoBody() const { return 6 + 2 * slotStatus.size(); }
  std::size_t productBody() const { return 8 + 2 * (slotStatus.size() + startIo.size()); }

  static std::vector<uint8_t> entryBytes(const ProductEntry& entry) {
    std::vector<uint8_t> bytes(40, 0);
    putWordAt(bytes, 2, entry.mark);
    std::memcpy(bytes.data() + 24, entry.productNumber.data(),
                std::min<std::size_t>(entry.productNumber.size(), 16));
    bytes.insert(bytes.end(), entry.model.begin(), entry.model.end());
    bytes.push_back(0);
    if (bytes.size() % 2 != 0) bytes.push_back(0);
    putWordAt(bytes, 0, entry.words.value_or(static_cast<uint16_t>((bytes.size() - 2) / 2)));
    return bytes;
  }

  std::vector<uint8_t> productBytes() const {
    std::vector<uint8_t> bytes;
    for (const auto& entry : products) {
      const auto one = entryBytes(entry);
      bytes.insert(bytes.end(), one.begin(), one.end());
    }
    if (terminator) {
      putWord(bytes, 1);
      putWord(bytes, 256);
    }
    return bytes;
  }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> bytes;
    putWord(bytes, blockCount);
    putWord(bytes, static_cast<uint16_t>(slotStatus.size()));
    for (uint16_t word : slotStatus) putWord(bytes, word);
    putWord(bytes, static_cast<uint16_t>(startIo.size()));
    for (uint16_t word : startIo) putWord(bytes, word);
    const auto chain = productBytes();
    putWord(bytes, static_cast<uint16_t>(chain.size() / 2));
    bytes.insert(bytes.end(), chain.begin(), chain.end());
    return bytes;
  }
};

// What one scripted slot-table read saw and answered.
struct SlotRead {
  std::vector<uint8_t> requests;  // the request records, copied during slot 17
  int32_t dataSizeOnEntry = -1;   // the size slot 19 received
};

// Scripts slots 17, 6, 18 and 19 of `server` to serve `answer`; the access test answers 0.
inline void serveSlotAnswer(fake::FakeServer<interfaces::ESCpuSystemW>& server,
                            const std::vector<uint8_t>& answer, SlotRead& seen) {
  using interfaces::ESCpuSystemW;
  server.on(ESCpuSystemW::ReadSystemInformation, [&seen](int32_t count, const uint8_t* records) {
    seen.requests = fake::bytesAt(records, 16 * static_cast<std::size_t>(count));
    return 0;
  });
  server.returns(ESCpuSystemW::IsAccess, 0);
  server.on(ESCpuSystemW::GetSystemInformationSize, [answer](int32_t* size) {
    *size = static_cast<int32_t>(answer.size());
    return 0;
  });
  server.on(ESCpuSystemW::GetSystemInformationData,
            [answer, &seen](uint8_t* buffer, int32_t* size) {
              seen.dataSizeOnEntry = *size;
              const auto count = std::min(answer.size(), static_cast<std::size_t>(*size));
              if (count > 0) std::memcpy(buffer, answer.data(), count);
              return 0;
            });
}

}  // namespace Morvane::test
