// The release routine and the released-object check of every wrapper.
#include <morvane/detail/server_object.h>
#include <morvane/errors.h>

#include <string>

#include <morvane/interfaces/server.h>

#include "foundation/operation.h"
#include "foundation/slot.h"

namespace Morvane::detail {

void ServerObject::release() noexcept {
  void* pointer = std::exchange(pointer_, nullptr);
  if (pointer != nullptr) {
    // The count that Release returns says nothing the library acts on.
    static_cast<void>(foundation::call(pointer, interfaces::unknown::Release));
  }
}

void ServerObject::throwReleased(const char* className, const char* operation) {
  throw ObjectReleasedError(
      foundation::messageFor({className, operation}, "the object has been disposed"));
}

}  // namespace Morvane::detail
