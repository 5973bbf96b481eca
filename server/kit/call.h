// A server's call into another COM object through a typed slot of the contract: entry N of the
// object's method table, called with the interface pointer first.
#pragma once

#include <morvane/interfaces/slot.h>

#include <utility>

#include "platform/com_abi.h"

namespace Morvane::kit {

template <class Result, class... Arguments, class... Given>
Result call(void* object, const interfaces::Slot<Result(Arguments...)>& slot,
            Given&&... arguments) {
  using Entry = platform::EntryOf<Result(Arguments...)>;
  return platform::entryAs<Entry>(object, slot.index)(object, std::forward<Given>(arguments)...);
}

}  // namespace Morvane::kit
