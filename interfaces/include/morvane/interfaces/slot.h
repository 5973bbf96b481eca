// A typed slot of a server interface: its number in the method table (QueryInterface is 0),
// its name, and the signature of the entry after the interface pointer. Only a description:
// calling or answering it is the business of the code that knows the calling convention.
#pragma once

#include <cstddef>

namespace Morvane::interfaces {

template <class Signature>
struct Slot;

template <class Result, class... Arguments>
struct Slot<Result(Arguments...)> {
  std::size_t index;
  const char* name;
};

}  // namespace Morvane::interfaces
