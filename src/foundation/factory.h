// The static factory shared by all ten wrappers: create the server object through the COM
// runtime and adopt the one reference it returns (through the one detail::Factory).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include <morvane/detail/factory.h>
#include <morvane/detail/server_object.h>

#include "platform/com_runtime.h"

namespace Morvane::foundation {

template <class Interface, class Wrapper>
int32_t create(std::unique_ptr<Wrapper>& out) {
  out.reset();
  void* pointer = nullptr;
  const int32_t result =
      platform::createInstance(Interface::classId, Interface::interfaceId, &pointer);
  // Owns whatever reference the runtime handed out: a success code other than 0 that still
  // delivered an object gets that object released instead of leaked.
  detail::ServerObject object(pointer);
  if (result == 0) out = detail::Factory::adopt<Wrapper>(std::move(object));
  return result;
}

}  // namespace Morvane::foundation
