// Attach, detach and the access test, shared by the six wrappers that work through a
// connection: each is one slot call on the wrapper's own server object.
#pragma once

#include <cstdint>

#include <morvane/detail/server_object.h>

#include "foundation/slot.h"

namespace Morvane::foundation {

// `communication` is the communication object's raw pointer, passed on unchanged (null for a
// released communication object); no reference is taken for the attachment.
template <class Interface>
int32_t attach(const detail::ServerObject& self, const char* className, void* communication) {
  return call(self.live(className, "Attach"), Interface::Attach, communication);
}

template <class Interface>
int32_t detach(const detail::ServerObject& self, const char* className) {
  return call(self.live(className, "Detach"), Interface::Detach);
}

template <class Interface>
int32_t isAccess(const detail::ServerObject& self, const char* className) {
  return call(self.live(className, "IsAccess"), Interface::IsAccess);
}

}  // namespace Morvane::foundation
