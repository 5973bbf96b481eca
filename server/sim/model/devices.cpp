// The device table and the device-name parser.
#include "morvane/sim/devices.h"

#include <array>
#include <cctype>

#include "morvane/sim/result_codes.h"

namespace Morvane::sim {

namespace {
using enum DeviceCode;
constexpr std::array<DeviceInfo, 12> table{{
    {X, "X", DeviceKind::Bit, 16, 0x2000},
    {Y, "Y", DeviceKind::Bit, 16, 0x2000},
    {M, "M", DeviceKind::Bit, 10, 16384},
    {L, "L", DeviceKind::Bit, 10, 8192},
    {B, "B", DeviceKind::Bit, 16, 0x2000},
    {F, "F", DeviceKind::Bit, 10, 2048},
    {SM, "SM", DeviceKind::Bit, 10, 4096},
    {D, "D", DeviceKind::Word, 10, 18432},
    {W, "W", DeviceKind::Word, 16, 0x2000},
    {R, "R", DeviceKind::Word, 10, 32768},
    {ZR, "ZR", DeviceKind::Word, 10, 65536},
    {SD, "SD", DeviceKind::Word, 10, 4096},
}};

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// The value of one digit in `radix`, or radix itself when the character is no such digit.
uint32_t digitValue(char c, uint32_t radix) {
  uint32_t value = radix;
  if (c >= '0' && c <= '9') value = static_cast<uint32_t>(c - '0');
  const char u = upper(c);
  if (u >= 'A' && u <= 'F') value = static_cast<uint32_t>(u - 'A') + 10;
  return value < radix ? value : radix;
}
}  // namespace

std::span<const DeviceInfo> deviceTable() { return table; }

const DeviceInfo& deviceInfo(DeviceCode code) { return table[static_cast<std::size_t>(code)]; }

std::optional<DeviceCode> deviceByName(std::string_view name) {
  for (const auto& info : table) {
    if (sameLetters(info.name, name)) return info.code;
  }
  return std::nullopt;
}

ParsedDevice parseDeviceName(std::string_view name) {
  // Two-letter devices first, so that "SM4" is SM and not S; no one-letter device is a prefix
  // of a two-letter one whose second letter is a hexadecimal digit ("B" and "SB" do not both
  // exist), so the order decides nothing else.
  for (const std::size_t letters : {std::size_t{2}, std::size_t{1}}) {
    if (name.size() <= letters) continue;
    const auto code = deviceByName(name.substr(0, letters));
    if (!code) continue;
    const uint32_t radix = deviceInfo(*code).radix;
    uint64_t number = 0;
    for (const char c : name.substr(letters)) {
      const uint32_t digit = digitValue(c, radix);
      if (digit == radix) return {result::unknownDevice, {}};
      number = number * radix + digit;
      if (number > UINT32_MAX) return {result::outOfRange, {}};
    }
    return {0, {*code, static_cast<uint32_t>(number)}};
  }
  return {result::unknownDevice, {}};
}

std::string formatDeviceName(DeviceAddress address) {
  const DeviceInfo& info = deviceInfo(address.code);
  std::string digits;
  uint32_t value = address.start;
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[value % info.radix]);
    value /= info.radix;
  } while (value != 0);
  return std::string(info.name) + digits;
}

uint32_t elementsFor(DeviceKind kind, uint32_t count) {
  return kind == DeviceKind::Word ? count : count / 16 + (count % 16 != 0 ? 1 : 0);
}

}  // namespace Morvane::sim
