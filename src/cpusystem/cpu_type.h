// The CPU type check shared by MRVCpuSystem and MRVCpuSystemW: the steps around the server
// call, over the text kind of the name buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <morvane/records.h>

#include "foundation/text.h"

namespace Morvane::cpusystem {

// The name buffer holds 256 units: 256 bytes of ANSI text, or 256 UTF-16 units.
inline constexpr std::size_t kCpuNameUnits = 256;

// Empties cpuName, lets `callServer` fill a zeroed name buffer, and on result 0 takes the text
// up to its first NUL, but at most 255 units, as if the last unit were NUL: a name cut there
// loses a character that the cut left incomplete. Returns the server's code; on any other code
// than 0 cpuName stays empty.
template <class Kind, class ServerCall>
int32_t checkCpuType(String& cpuName, foundation::Operation operation, ServerCall&& callServer) {
  using Unit = typename Kind::Unit;
  cpuName = String{};
  std::array<Unit, kCpuNameUnits> name{};
  const int32_t result = callServer(name.data());
  if (result != 0) return result;
  const std::basic_string_view<Unit> taken(name.data(), name.size() - 1);
  cpuName = foundation::incomingFixed<Kind>(taken, operation, "cpuName");
  return result;
}

}  // namespace Morvane::cpusystem
