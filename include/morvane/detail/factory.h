// The one maker of the wrappers, whose adopting constructors are private. Not for callers: the
// library adopts the object that the COM runtime created, the 64-bit client the agent's handle.
#pragma once

#include <memory>
#include <utility>

#include <morvane/detail/server_object.h>

namespace Morvane::detail {

struct Factory {
  // A new wrapper that owns `object` (the one reference of its creation).
  template <class Wrapper>
  static std::unique_ptr<Wrapper> adopt(ServerObject object) {
    // The adopting constructors are private, which rules out make_unique.
    return std::unique_ptr<Wrapper>(new Wrapper(std::move(object)));
  }
};

}  // namespace Morvane::detail
