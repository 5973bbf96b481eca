// The names people read for the library's enumerations.
#pragma once

#include <string>

#include <morvane/records.h>

namespace Morvane::cli {

std::string seriesName(SeriesType series);
std::string connectName(ConnectType connect);
std::string unitTypeName(PlcUnitType unit);
// "192.168.3.39"; "00:1A:2B:..." for a MAC address.
std::string dottedAddress(const uint8_t* bytes, size_t size);
std::string macAddress(const std::array<uint8_t, 6>& bytes);
// A number in decimal, or hexadecimal with 0x when hex.
std::string number(int64_t value, bool hex);

}  // namespace Morvane::cli
