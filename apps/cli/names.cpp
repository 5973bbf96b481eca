// Names of enumeration values, addresses and numbers for output.
#include "names.h"

#include <cstdio>

namespace Morvane::cli {

std::string seriesName(SeriesType series) {
  switch (series) {
    case SeriesType::IQR:
      return "IQR";
    case SeriesType::Q:
      return "Q";
    case SeriesType::L:
      return "L";
    default:
      return "-";
  }
}

std::string connectName(ConnectType connect) {
  switch (connect) {
    case ConnectType::Ether:
      return "Ethernet";
    case ConnectType::Usb:
      return "USB";
    default:
      return "-";
  }
}

std::string unitTypeName(PlcUnitType unit) {
  static const char* const names[] = {"-",        "RJ71EN71", "RJ71GF11", "RD77GF",    "RJ61BT11",
                                      "LJ71GF11", "LJ61BT11", "L26CPUBT", "L26CPUPBT", "QJ71GF11",
                                      "QD77GF16", "QJ61BT11", "others",   "unknown"};
  const auto index = static_cast<size_t>(unit);
  return index < std::size(names) ? names[index] : "unknown";
}

std::string dottedAddress(const uint8_t* bytes, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) text += (i != 0 ? "." : "") + std::to_string(bytes[i]);
  return text;
}

std::string macAddress(const std::array<uint8_t, 6>& bytes) {
  std::string text;
  char cell[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(cell, sizeof cell, "%02X", bytes[i]);
    text += (i != 0 ? ":" : "") + std::string(cell);
  }
  return text;
}

std::string number(int64_t value, bool hex) {
  if (!hex) return std::to_string(value);
  char cell[24];
  std::snprintf(cell, sizeof cell, "0x%llX", static_cast<unsigned long long>(value));
  return cell;
}

}  // namespace Morvane::cli
