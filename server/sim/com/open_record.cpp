// Reading the connection record of both communication classes.
#include "com/open_record.h"

#include <span>

#include "com/texts.h"
#include "kit/record_fields.h"

namespace Morvane::sim::com {
namespace {

// _STECMOPEN / _STWECMOPEN, 32 little-endian 32-bit fields; the ones the simulator reads:
//    0  record size, 128
//   24  lCpuType
//   28  lUnitType
//   36  lProtocolType
//   64  address of the host address text (TCP/IP and UDP/IP), ANSI or UTF-16 by the class
//   72  lTimeOut
//   96  lDestinationPortNumber
constexpr std::size_t kRecordSize = 128;
constexpr std::size_t kSize = 0;
constexpr std::size_t kCpuType = 24;
constexpr std::size_t kUnitType = 28;
constexpr std::size_t kProtocolType = 36;
constexpr std::size_t kHostAddress = 64;
constexpr std::size_t kTimeOut = 72;
constexpr std::size_t kDestinationPort = 96;

// An IPv4 address text has at most 15 characters; a longer text is no host of this plant.
constexpr std::size_t kMostHostUnits = 64;

}  // namespace

template <class Kind>
std::optional<OpenRequest> readOpenRecord(const uint8_t* record) {
  if (record == nullptr) return std::nullopt;
  const std::span fields(record, kRecordSize);
  if (kit::u32At(fields, kSize) != kRecordSize) return std::nullopt;
  const auto i32 = [&fields](std::size_t offset) { return kit::i32At(fields, offset); };
  OpenRequest request;
  request.cpuType = i32(kCpuType);
  request.unitType = i32(kUnitType);
  request.protocolType = i32(kProtocolType);
  request.timeOut = i32(kTimeOut);
  request.destinationPort = i32(kDestinationPort);
  if (request.protocolType == kProtocolTcp || request.protocolType == kProtocolUdp) {
    const auto* host = kit::addressAt<const typename Kind::Unit>(fields, kHostAddress);
    request.hostAddress = textAt<Kind>(host, kMostHostUnits);
  }
  return request;
}

template std::optional<OpenRequest> readOpenRecord<AnsiText>(const uint8_t*);
template std::optional<OpenRequest> readOpenRecord<UnicodeText>(const uint8_t*);

}  // namespace Morvane::sim::com
