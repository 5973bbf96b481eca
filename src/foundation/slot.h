// A typed slot of a server interface, and the call through it: entry N of the object's method
// table, called with the interface pointer first.
#pragma once

#include <cstddef>
#include <utility>

#include "platform/com_abi.h"

namespace Morvane::foundation {

template <class Signature>
struct Slot;

template <class Result, class... Arguments>
struct Slot<Result(Arguments...)> {
  using Entry = Result(MORVANE_STDCALL*)(void* self, Arguments...);

  std::size_t index;
  const char* name;
};

template <class Result, class... Arguments, class... Given>
Result call(void* object, const Slot<Result(Arguments...)>& slot, Given&&... arguments) {
  using Entry = typename Slot<Result(Arguments...)>::Entry;
  return platform::entryAs<Entry>(object, slot.index)(object, std::forward<Given>(arguments)...);
}

}  // namespace Morvane::foundation
