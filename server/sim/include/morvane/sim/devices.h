// The device table of a simulated CPU and the parser of device names as the library passes them
// ("D100", "X1F", "ZR0", "SM400").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Morvane::sim {

enum class DeviceCode : uint8_t { X, Y, M, L, B, F, SM, D, W, R, ZR, SD };

enum class DeviceKind : uint8_t { Bit, Word };

// One row of the device table.
struct DeviceInfo {
  DeviceCode code;
  std::string_view name;  // the letters of the device name, upper case
  DeviceKind kind;
  uint32_t radix;        // 16 or 10: how the number after the letters is written
  uint32_t defaultSize;  // points (bit device) or words (word device) of a CPU that names none
};

// Every device a simulated CPU has, in the order of DeviceCode.
std::span<const DeviceInfo> deviceTable();
const DeviceInfo& deviceInfo(DeviceCode code);
// The row whose letters are `name` (case-insensitive), or none.
std::optional<DeviceCode> deviceByName(std::string_view name);

// A device and the number of its first point (bit device) or word (word device).
struct DeviceAddress {
  DeviceCode code = DeviceCode::D;
  uint32_t start = 0;
  friend bool operator==(const DeviceAddress&, const DeviceAddress&) = default;
};

// The result of parsing a device name: `result` is 0 with the address, or
// result::unknownDevice (letters of no device, no number, a digit outside the radix, any other
// character) or result::outOfRange (a number too large for 32 bits).
struct ParsedDevice {
  int32_t result = 0;
  DeviceAddress address;
};

// Parses letters then digits, nothing before, between or after. Letters and hexadecimal digits
// are taken in either case.
ParsedDevice parseDeviceName(std::string_view name);

// The name of an address in the form the parser reads: upper-case letters, the number in the
// device's radix (hexadecimal digits upper case).
std::string formatDeviceName(DeviceAddress address);

// How block access lays a device into 16-bit elements. A word device: one word per element, the
// count is in words. A bit device: the count is in points and element k holds the points
// start + 16k .. start + 16k + 15, point start + 16k + i in bit i. A bit count that is not a
// multiple of 16 fills the last element's low bits only; its other bits read as 0 and are
// ignored on a write.
uint32_t elementsFor(DeviceKind kind, uint32_t count);

}  // namespace Morvane::sim
