// The call through a typed slot of a server interface: entry N of the object's method table,
// called with the interface pointer first.
#pragma once

#include <morvane/interfaces/slot.h>

#include <cstddef>
#include <utility>

#include "platform/com_abi.h"

namespace Morvane::foundation {

template <class Result, class... Arguments, class... Given>
Result call(void* object, const interfaces::Slot<Result(Arguments...)>& slot,
            Given&&... arguments) {
  using Entry = platform::EntryOf<Result(Arguments...)>;
  return platform::entryAs<Entry>(object, slot.index)(object, std::forward<Given>(arguments)...);
}

}  // namespace Morvane::foundation
