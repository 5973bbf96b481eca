// System information as ESCpuSystemW serves it: the 16-byte request records it receives, and
// the answer of blocks, one per request, that it builds from the positions of the base.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Morvane::sim::com {

// The system-information numbers answered.
inline constexpr uint16_t kSlotStatusInformation = 0x231;
inline constexpr uint16_t kStartIoInformation = 0x233;
inline constexpr uint16_t kProductInformation = 0x335;

// Position 0 is the CPU, position p from 1 to 64 the slot p - 1.
inline constexpr std::size_t kPositions = 65;

struct BasePosition {
  bool active = false;
  uint16_t startIo = 0xFFFF;
  std::string productNumber;  // 16 characters for a mounted module
  std::string model;
};
using BasePositions = std::array<BasePosition, kPositions>;

// The numbers of `count` request records at `records`; nothing for a negative count, a null
// address with requests, or more requests than an answer can hold.
std::optional<std::vector<uint16_t>> readRequestNumbers(int32_t count, const uint8_t* records);

// Whether the simulator answers the system-information number.
bool answersInformation(uint16_t number);

// The answer to `numbers` (each answered), blocks in request order.
std::vector<uint8_t> systemInformationAnswer(const std::vector<uint16_t>& numbers,
                                             const BasePositions& positions);

// Malformed on purpose: a block count one more than the blocks it holds, or an answer cut off
// halfway through its last block.
void miscountBlocks(std::vector<uint8_t>& answer);
void cutInsideLastBlock(std::vector<uint8_t>& answer);

}  // namespace Morvane::sim::com
