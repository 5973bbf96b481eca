// The two sides of a pair on a server that answers every slot with 0: a wrapper made by its
// factory, or the bare server object that a baseline calls by slot.
#pragma once

#include <memory>

#include "bare_object.h"
#include "null_server.h"

namespace Morvane::bench {

template <class Wrapper, class Interface, auto Create>
struct Wrapped {
  const ComApartment apartment;
  NullServer<Interface> server;
  std::unique_ptr<Wrapper> wrapper;
  Wrapped() { Create(wrapper); }
  Wrapper* operator->() const { return wrapper.get(); }
};

template <class Interface>
struct Bare {
  const ComApartment apartment;
  NullServer<Interface> server;
  BareObject<Interface> object;
  void* get() const { return object.get(); }
  void* live() const { return object.live(); }
};

}  // namespace Morvane::bench
