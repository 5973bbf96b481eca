// The 128-byte connection record that Open receives, as the server reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Morvane::sim::com {

inline constexpr int32_t kProtocolTcp = 5;
inline constexpr int32_t kProtocolUdp = 8;
inline constexpr int32_t kProtocolUsb = 13;

struct OpenRequest {
  int32_t unitType = 0;
  int32_t protocolType = 0;
  int32_t cpuType = 0;
  int32_t destinationPort = 0;
  int32_t timeOut = 0;
  // The host address text, for TCP/IP and UDP/IP; nothing for other protocols or a null
  // address.
  std::optional<std::string> hostAddress;
};

// Reads the record at `record`; nothing when it is null or its size field is not 128. The host
// text is read as ANSI or UTF-16 by `Kind`.
template <class Kind>
std::optional<OpenRequest> readOpenRecord(const uint8_t* record);

}  // namespace Morvane::sim::com
