// The CPU list records that GetCpuListOnEther fills: 107 bytes with three stored texts (ANSI
// class), 94 bytes with a stored name and a label and comment held by the server (Unicode).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Morvane::sim::com {

struct CpuListEntry {
  std::array<uint8_t, 4> ipAddress{};
  std::array<uint8_t, 4> subnetMask{};
  std::array<uint8_t, 6> macAddress{};
  std::string modelName;  // UTF-8, as the model keeps it
  std::string label;
  std::string comment;
};

inline constexpr std::size_t kAnsiCpuListRecord = 107;
inline constexpr std::size_t kUnicodeCpuListRecord = 94;

// Writes `entry` into one record of exactly kAnsiCpuListRecord bytes; texts are cut to their
// fields (16, 10 and 64 bytes and a NUL).
void putAnsiCpuListRecord(std::span<uint8_t> record, const CpuListEntry& entry);

// Writes `entry` into one record of exactly kUnicodeCpuListRecord bytes; the name is cut to 34
// units and a NUL, and the label and comment go in as the addresses given (texts the server
// keeps valid).
void putUnicodeCpuListRecord(std::span<uint8_t> record, const CpuListEntry& entry,
                             const char16_t* label, const char16_t* comment);

}  // namespace Morvane::sim::com
