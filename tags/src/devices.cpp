// The device family table.
#include <morvane/tags/devices.h>

#include <array>

namespace Morvane::tags {
namespace {

using enum DeviceKind;
// The sizes are those of the largest CPUs of the simulated plant's series, which a scenario may
// change; the table is the one place that knows them.
constexpr std::array<DeviceFamily, 12> kFamilies{{
    {"X", Bit, 16, 0x2000},
    {"Y", Bit, 16, 0x2000},
    {"M", Bit, 10, 16384},
    {"L", Bit, 10, 8192},
    {"B", Bit, 16, 0x2000},
    {"F", Bit, 10, 2048},
    {"SM", Bit, 10, 4096},
    {"D", Word, 10, 18432},
    {"W", Word, 16, 0x2000},
    {"R", Word, 10, 32768},
    {"ZR", Word, 10, 65536},
    {"SD", Word, 10, 4096},
}};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

}  // namespace

std::span<const DeviceFamily> deviceFamilies() { return kFamilies; }

const DeviceFamily* findDeviceFamily(std::string_view letters) {
  for (const DeviceFamily& family : kFamilies)
    if (sameLetters(family.name, letters)) return &family;
  return nullptr;
}

std::string deviceName(const DeviceFamily& family, uint32_t number) {
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[number % family.radix]);
    number /= family.radix;
  } while (number != 0);
  return std::string(family.name) + digits;
}

}  // namespace Morvane::tags
