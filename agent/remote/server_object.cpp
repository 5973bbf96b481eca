// The wrapper's one member in a client: the token of its object in the agent. Releasing it asks
// the agent to release the server object; a connection that has ended has released it already.
#include <morvane/detail/message.h>
#include <morvane/detail/server_object.h>
#include <morvane/errors.h>

#include <string>

#include "protocol/operations.h"
#include "protocol/values.h"
#include "remote/channel.h"
#include "remote/forward.h"

namespace Morvane::detail {

void ServerObject::release() noexcept {
  void* token = std::exchange(pointer_, nullptr);
  if (token == nullptr) return;
  try {
    const uint64_t handle = remote::handleOf(token);
    protocol::Writer request(2);
    protocol::put(request, static_cast<uint16_t>(protocol::Control::Release));
    protocol::put(request, handle);
    static_cast<void>(remote::Channel::instance().tryExchange(request.finish(), handle));
  } catch (...) {
    // Nothing to release when the message cannot even be made; the agent releases the object
    // when the connection ends.
  }
}

void ServerObject::throwReleased(const char* className, const char* operation) {
  throw ObjectReleasedError(
      detail::messageFor(className, operation, "the object has been disposed"));
}

}  // namespace Morvane::detail
