// The supported CPU type catalogue, written once for MRVSystem and MRVSystemW: the two differ
// only in the text kind and in the slots where their interface keeps the two operations.
#pragma once

#include <cstdint>

#include <morvane/detail/server_object.h>
#include <morvane/interfaces/server.h>
#include <morvane/records.h>

#include "foundation/slot.h"
#include "foundation/text.h"

namespace Morvane::special {

template <class Interface>
struct Traits;

template <>
struct Traits<interfaces::ESSystem> {
  using Text = foundation::AnsiText;
  static constexpr auto count = interfaces::ESSystem::GetSupportCpuTypeSizeEX;
  static constexpr auto entry = interfaces::ESSystem::GetSupportCpuTypeEX;
};

template <>
struct Traits<interfaces::ESSystemW> {
  using Text = foundation::UnicodeText;
  static constexpr auto count = interfaces::ESSystemW::GetSupportCpuTypeSize;
  static constexpr auto entry = interfaces::ESSystemW::GetSupportCpuType;
};

// The number of entries: the caller's typeSize is lent to the server, which writes it.
template <class Interface>
int32_t supportCpuTypeSize(const detail::ServerObject& self, foundation::Operation operation,
                           int32_t& typeSize) {
  return foundation::call(self.live(operation.className, operation.name), Traits<Interface>::count,
                          &typeSize);
}

// One entry: index goes to the server unchanged and the caller's cpuTypeNum is lent to it. The
// server answers with the address of a text of its own, or leaves it null.
template <class Interface>
int32_t supportCpuType(const detail::ServerObject& self, foundation::Operation operation,
                       int32_t index, int32_t& cpuTypeNum, OptString& cpuTypeStr) {
  using Kind = typename Traits<Interface>::Text;
  void* server = self.live(operation.className, operation.name);
  const typename Kind::Unit* text = nullptr;
  const int32_t result =
      foundation::call(server, Traits<Interface>::entry, index, &cpuTypeNum, &text);
  // Copied now, whatever the result: the text stays the server's and its address is not kept.
  // cpuTypeStr is assigned only once the copy exists, so a text that the code page cannot
  // convert leaves the caller's string as it was.
  cpuTypeStr = foundation::incomingAt<Kind>(text, operation, "cpuTypeStr");
  return result;
}

}  // namespace Morvane::special
