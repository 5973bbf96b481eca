// The connection record of Open and its host address text.
#include "connection/open_record.h"

#include <stdexcept>
#include <string>

#include <morvane/errors.h>

#include "foundation/bytes.h"
#include "foundation/operation.h"

namespace Morvane::connection {
namespace {

int32_t value(auto enumeration) { return static_cast<int32_t>(enumeration); }

}  // namespace

bool sendsHostAddress(ProtocolType protocol) {
  return protocol == ProtocolType::TCPIP || protocol == ProtocolType::UDPIP;
}

HostAddressText::HostAddressText(const std::optional<std::vector<uint8_t>>& address,
                                 foundation::Operation operation) {
  if (!address) {
    throw NullReferenceError(
        foundation::messageFor(operation, "ecmOpen.lpszHostAddress is absent"));
  }
  if (address->size() < 4) {
    throw std::out_of_range(
        foundation::messageFor(operation, "ecmOpen.lpszHostAddress has fewer than four bytes"));
  }
  // At most "255.255.255.255", written digit by digit.
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) units_[length_++] = u'.';
    const unsigned value = (*address)[i];
    if (value >= 100) units_[length_++] = static_cast<char16_t>(u'0' + value / 100);
    if (value >= 10) units_[length_++] = static_cast<char16_t>(u'0' + value / 10 % 10);
    units_[length_++] = static_cast<char16_t>(u'0' + value % 10);
  }
}

// _STECMOPEN / _STWECMOPEN: 32 little-endian 32-bit fields, the same in both text kinds.
//
//   offset  content                      offset  content
//     0     128, the record's size         64    address of the host text, or 0
//     4     lNetworkNumber                 68    lCpuTimeOut
//     8     lStationNumber                 72    lTimeOut
//    12     lUnitNumber                    76    always 0
//    16     lConnectUnitNumber             80    lSumCheck
//    20     lIONumber                      84    always 0
//    24     lCpuType                       88    lSourceNetworkNumber
//    28     lUnitType                      92    lSourceStationNumber
//    32     lPacketType                    96    lDestinationPortNumber
//    36     lProtocolType                 100    lDestinationIONumber
//    40     lPortNumber                   104    lConnectChannelNumber
//    44     lBaudRate                     108    lMultiDropChannelNumber
//    48     lDataBits                     112    lThroughNetworkType
//    52     lParity                       116    lIntelligentPreferenceBit
//    56     lStopBits                     120    lDidPropertyBit
//    60     lControl                      124    lDsidPropertyBit
//
// Enumerations go in as their 32-bit values, also values outside the enumeration.
OpenRecord buildOpenRecord(const ECMOPEN& ecmOpen, const void* hostText) {
  OpenRecord record{};  // offsets 76 and 84 stay 0
  using foundation::putI32;
  putI32(record, 0, static_cast<int32_t>(kOpenRecordSize));
  putI32(record, 4, ecmOpen.lNetworkNumber);
  putI32(record, 8, ecmOpen.lStationNumber);
  putI32(record, 12, ecmOpen.lUnitNumber);
  putI32(record, 16, ecmOpen.lConnectUnitNumber);
  putI32(record, 20, ecmOpen.lIONumber);
  putI32(record, 24, ecmOpen.lCpuType);
  putI32(record, 28, value(ecmOpen.lUnitType));
  putI32(record, 32, value(ecmOpen.lPacketType));
  putI32(record, 36, value(ecmOpen.lProtocolType));
  putI32(record, 40, ecmOpen.lPortNumber);
  putI32(record, 44, ecmOpen.lBaudRate);
  putI32(record, 48, ecmOpen.lDataBits);
  putI32(record, 52, ecmOpen.lParity);
  putI32(record, 56, ecmOpen.lStopBits);
  putI32(record, 60, ecmOpen.lControl);
  foundation::putAddress(record, 64, hostText);
  putI32(record, 68, ecmOpen.lCpuTimeOut);
  putI32(record, 72, ecmOpen.lTimeOut);
  putI32(record, 80, ecmOpen.lSumCheck);
  putI32(record, 88, ecmOpen.lSourceNetworkNumber);
  putI32(record, 92, ecmOpen.lSourceStationNumber);
  putI32(record, 96, ecmOpen.lDestinationPortNumber);
  putI32(record, 100, ecmOpen.lDestinationIONumber);
  putI32(record, 104, ecmOpen.lConnectChannelNumber);
  putI32(record, 108, ecmOpen.lMultiDropChannelNumber);
  putI32(record, 112, ecmOpen.lThroughNetworkType);
  putI32(record, 116, ecmOpen.lIntelligentPreferenceBit);
  putI32(record, 120, ecmOpen.lDidPropertyBit);
  putI32(record, 124, ecmOpen.lDsidPropertyBit);
  return record;
}

}  // namespace Morvane::connection
