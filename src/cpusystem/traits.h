// What differs between MRVCpuSystem and MRVCpuSystemW, for the operations that they share: the
// text kind of the CPU name, and the server's CPU type check, whose arguments differ.
#pragma once

#include <cstdint>

#include <morvane/interfaces/server.h>

#include "foundation/slot.h"
#include "foundation/text.h"

namespace Morvane::cpusystem {

template <class Interface>
struct Traits;

template <>
struct Traits<interfaces::ESCpuSystem> {
  using Text = foundation::AnsiText;

  static int32_t checkCpuType(void* server, char* name) {
    // The integer that the server fills says nothing the library uses.
    int32_t ignored = 0;
    return foundation::call(server, interfaces::ESCpuSystem::CheckCPUType, int32_t{0}, &ignored,
                            name);
  }
};

template <>
struct Traits<interfaces::ESCpuSystemW> {
  using Text = foundation::UnicodeText;

  static int32_t checkCpuType(void* server, char16_t* name) {
    // The two integers that the server fills say nothing the library uses.
    int32_t first = 0;
    int32_t second = 0;
    return foundation::call(server, interfaces::ESCpuSystemW::CheckCPUType, int32_t{0}, &first,
                            &second, nullptr, name);
  }
};

}  // namespace Morvane::cpusystem
