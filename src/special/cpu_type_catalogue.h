// The supported CPU type catalogue, written once for MRVSystem and MRVSystemW: the two differ
// only in the text kind and in the slots where their interface keeps the two operations.
#pragma once

#include <cstdint>

#include <morvane/detail/server_object.h>
#include <morvane/records.h>

#include "foundation/slot.h"
#include "foundation/text.h"

namespace Morvane::special {

using CountSlot = interfaces::Slot<int32_t(int32_t*)>;
template <class Kind>
using EntrySlot = interfaces::Slot<int32_t(int32_t, int32_t*, const typename Kind::Unit**)>;

// The number of entries: the caller's typeSize is lent to the server, which writes it.
inline int32_t supportCpuTypeSize(const detail::ServerObject& self, const char* className,
                                  const CountSlot& count, int32_t& typeSize) {
  return foundation::call(self.live(className, count.name), count, &typeSize);
}

// One entry: index goes to the server unchanged and the caller's cpuTypeNum is lent to it. The
// server answers with the address of a text of its own, or leaves it null.
template <class Kind>
int32_t supportCpuType(const detail::ServerObject& self, const char* className,
                       const EntrySlot<Kind>& entry, int32_t index, int32_t& cpuTypeNum,
                       OptString& cpuTypeStr) {
  void* server = self.live(className, entry.name);
  const typename Kind::Unit* text = nullptr;
  const int32_t result = foundation::call(server, entry, index, &cpuTypeNum, &text);
  // Copied now, whatever the result: the text stays the server's and its address is not kept.
  // cpuTypeStr is assigned only once the copy exists, so a text that the code page cannot
  // convert leaves the caller's string as it was.
  cpuTypeStr = foundation::incomingAt<Kind>(text, {className, entry.name}, "cpuTypeStr");
  return result;
}

}  // namespace Morvane::special
