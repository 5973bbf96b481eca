// The behaviour of the public records: the CpuName rule, connection parameters from a found
// CPU, and the little-endian readers of Util. Inline, so that the library and the 64-bit client
// share one definition with no target of its own. Not for callers: <morvane/records.h>
// includes it.
#pragma once

#include <cstdint>
#include <vector>

namespace Morvane {

inline void CPUINFO::CpuName(const String& value) {
  if (value.empty()) return;
  cpuName = value;
  switch (value.front()) {
    case u'R':
      SeriesType = Morvane::SeriesType::IQR;
      break;
    case u'Q':
      SeriesType = Morvane::SeriesType::Q;
      break;
    case u'L':
      SeriesType = Morvane::SeriesType::L;
      break;
    default:
      SeriesType = Morvane::SeriesType::NON;
      break;
  }
}

namespace detail {

inline int32_t defaultCpuType(SeriesType series) {
  switch (series) {
    case SeriesType::IQR:
      return 0x1001;
    case SeriesType::Q:
      return 0x22;
    case SeriesType::L:
      return 0xA1;
    default:
      return 0;
  }
}

inline UnitType unitTypeFor(SeriesType series, ConnectType connect) {
  const bool ether = connect == ConnectType::Ether;
  const bool usb = connect == ConnectType::Usb;
  if (!ether && !usb) return UnitType::NON;
  switch (series) {
    case SeriesType::IQR:
      return ether ? UnitType::RETHER : UnitType::RUSB;
    case SeriesType::Q:
      return ether ? UnitType::QNETHER : UnitType::QNUSB;
    case SeriesType::L:
      return ether ? UnitType::LNETHER : UnitType::LNUSB;
    default:
      return UnitType::NON;
  }
}

}  // namespace detail

inline ECMOPEN::ECMOPEN(const CPUINFO& cpuInfo)
    : lCpuType(cpuInfo.CpuType != 0 ? cpuInfo.CpuType : detail::defaultCpuType(cpuInfo.SeriesType)),
      lUnitType(detail::unitTypeFor(cpuInfo.SeriesType, cpuInfo.ConnectType)) {
  if (cpuInfo.ConnectType == ConnectType::Usb) {
    lProtocolType = ProtocolType::USB;
    lDestinationPortNumber = 0;
    lPortNumber = 1;
    lpszHostAddress.reset();
  } else {
    // Ethernet, and any connect type that is not USB, keep TCP/IP, port 5007 and port 0.
    lpszHostAddress = std::vector<uint8_t>(cpuInfo.IpAddress.begin(), cpuInfo.IpAddress.end());
  }
}

inline uint16_t Util::getUShort(const uint8_t* buff, int32_t seek) {
  const uint8_t* at = buff + seek;
  return static_cast<uint16_t>(at[0] + 256U * at[1]);
}

inline uint32_t Util::getUnsigend(const uint8_t* buff, int32_t seek) {
  const uint8_t* at = buff + seek;
  return ((static_cast<uint32_t>(at[3]) * 256U + at[2]) * 256U + at[1]) * 256U + at[0];
}

}  // namespace Morvane
