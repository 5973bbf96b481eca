// The device families a CPU has: their letters, their kind (bit or word), how their numbers are
// written and how large they are. The one table that addresses, the scan plan and the tool read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Morvane::tags {

enum class DeviceKind : uint8_t { Bit, Word };

/// One device family, as the server names it.
struct DeviceFamily {
  std::string_view name;  ///< the letters, upper case ("D", "ZR")
  DeviceKind kind;        ///< bit devices hold points, word devices 16-bit words
  uint32_t radix;         ///< 16 or 10: how the number after the letters is written
  /// Points (bit device) or words (word device) of a CPU of the usual size; an address past it
  /// is refused.
  uint32_t size;
};

/// Every family: X, Y, M, L, B, F, SM (bit), D, W, R, ZR, SD (word). X, Y, B and W are numbered
/// in hexadecimal ("X1F"), the others in decimal.
std::span<const DeviceFamily> deviceFamilies();

/// The family whose letters are `letters` (either case), or none.
const DeviceFamily* findDeviceFamily(std::string_view letters);

/// The name the server reads for a point or word of a family: the letters, then the number in
/// the family's radix with upper-case hexadecimal digits ("X1F", "D100").
std::string deviceName(const DeviceFamily& family, uint32_t number);

}  // namespace Morvane::tags
