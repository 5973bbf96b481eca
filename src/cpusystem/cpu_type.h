// The CPU type check shared by MRVCpuSystem and MRVCpuSystemW, over the interface: the steps
// around the server call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <morvane/records.h>

#include <morvane/detail/server_object.h>

#include "cpusystem/traits.h"
#include "foundation/text.h"

namespace Morvane::cpusystem {

// The name buffer holds 256 units: 256 bytes of ANSI text, or 256 UTF-16 units.
inline constexpr std::size_t kCpuNameUnits = 256;

// Empties cpuName, lets the server fill a zeroed name buffer, and on result 0 takes the text
// up to its first NUL, but at most 255 units, as if the last unit were NUL: a name cut there
// loses a character that the cut left incomplete. Returns the server's code; on any other code
// than 0 cpuName stays empty.
template <class Interface>
int32_t checkCpuType(const detail::ServerObject& self, foundation::Operation operation,
                     String& cpuName) {
  using Kind = typename Traits<Interface>::Text;
  using Unit = typename Kind::Unit;
  void* const server = self.live(operation.className, operation.name);
  cpuName = String{};
  std::array<Unit, kCpuNameUnits> name{};
  const int32_t result = Traits<Interface>::checkCpuType(server, name.data());
  if (result != 0) return result;
  const std::basic_string_view<Unit> taken(name.data(), name.size() - 1);
  cpuName = foundation::incomingFixed<Kind>(taken, operation, "cpuName");
  return result;
}

}  // namespace Morvane::cpusystem
