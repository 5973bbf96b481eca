// The connection record that Open hands the server, and Open and Close for both text kinds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <morvane/detail/server_object.h>
#include <morvane/records.h>

#include "connection/traits.h"
#include "foundation/slot.h"
#include "foundation/text.h"

namespace Morvane::connection {

inline constexpr std::size_t kOpenRecordSize = 128;
using OpenRecord = std::array<uint8_t, kOpenRecordSize>;

// The host address text, "a.b.c.d": at most 15 characters, held where it is made, so that the
// outgoing text's copy (converted for the ANSI kind) is its only buffer.
class HostAddressText {
 public:
  // From the first four bytes; only made for TCP/IP and UDP/IP. Throws NullReferenceError for
  // an absent address and std::out_of_range for one of fewer than four bytes, naming
  // `operation`.
  HostAddressText(const std::optional<std::vector<uint8_t>>& address,
                  foundation::Operation operation);

  std::u16string_view text() const { return {units_.data(), length_}; }

 private:
  std::array<char16_t, 15> units_{};
  std::size_t length_ = 0;
};

// Whether the protocol sends a host address text (TCP/IP and UDP/IP).
bool sendsHostAddress(ProtocolType protocol);

// The 128-byte record of ecmOpen, with `hostText` (null or a converted text) at offset 64.
OpenRecord buildOpenRecord(const ECMOPEN& ecmOpen, const void* hostText);

// Open of either communication class: the record and the host text live until the server
// returns, on every path.
template <class Interface>
int32_t open(const detail::ServerObject& self, foundation::Operation operation,
             const ECMOPEN& ecmOpen) {
  using Text = typename Traits<Interface>::Text;
  void* const server = self.live(operation.className, operation.name);
  std::optional<foundation::OutgoingText<Text>> hostText;
  if (sendsHostAddress(ecmOpen.lProtocolType)) {
    const HostAddressText host(ecmOpen.lpszHostAddress, operation);
    hostText.emplace(host.text(), operation, "ecmOpen.lpszHostAddress");
  }
  const OpenRecord record = buildOpenRecord(ecmOpen, hostText ? hostText->c_str() : nullptr);
  return foundation::call(server, Interface::Open, record.data());
}

template <class Interface>
int32_t close(const detail::ServerObject& self, foundation::Operation operation) {
  return foundation::call(self.live(operation.className, operation.name), Interface::Close);
}

}  // namespace Morvane::connection
