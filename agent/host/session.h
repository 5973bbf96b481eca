// One client's objects in the agent and the answering of its requests. Handles are the client's
// own numbers and mean nothing on another connection; every object still held when the session
// ends is released then, newest first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <variant>

#include <morvane/morvane.h>

#include "protocol/message.h"
#include "protocol/operations.h"

namespace Morvane::agent {

template <class Tuple>
struct UniqueVariant;
template <class... Wrappers>
struct UniqueVariant<std::tuple<Wrappers...>> {
  using type = std::variant<std::unique_ptr<Wrappers>...>;
};

class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // The answer to one request payload, valid until the next request. Throws
  // protocol::ProtocolError for a request that breaks the protocol: the caller drops the client
  // then.
  protocol::Outgoing answer(std::span<const uint8_t> request);

  // A writer for this connection's next answer, in the storage of the previous one.
  protocol::Writer reply(uint32_t fields) { return {fields, std::move(spare_)}; }

  // Releases every object now, newest first.
  void releaseAll() noexcept;

  std::size_t objectCount() const { return objects_.size(); }

  // The live object behind a handle, which must be of class Wrapper.
  template <class Wrapper>
  Wrapper& object(uint64_t handle);
  // What an Attach hands the server for a released communication object: a released wrapper of
  // that class (one exists, since the client released one to have a released wrapper at all).
  template <class Wrapper>
  const Wrapper& released();

 private:
  using Object = UniqueVariant<protocol::AllClasses>::type;

  protocol::Writer create(uint64_t handle, protocol::Reader& in);
  protocol::Writer release(uint64_t handle, protocol::Reader& in);
  protocol::Writer echo(protocol::Reader& in);

  std::map<uint64_t, Object> objects_;
  // The most recently released communication object of each kind.
  std::unique_ptr<MRVCommunication> releasedCommunication_;
  std::unique_ptr<MRVCommunicationW> releasedCommunicationW_;
  // Whether this connection counts among the agent's clients (client_counts.h).
  bool counted_ = false;
  std::optional<protocol::Writer> reply_;
  protocol::MessageBytes spare_;
};

template <class Wrapper>
Wrapper& Session::object(uint64_t handle) {
  const auto found = objects_.find(handle);
  if (found == objects_.end()) {
    throw protocol::ProtocolError("a request for handle " + std::to_string(handle) +
                                  ", which this client does not hold");
  }
  auto* held = std::get_if<std::unique_ptr<Wrapper>>(&found->second);
  if (held == nullptr) {
    throw protocol::ProtocolError("a request for handle " + std::to_string(handle) +
                                  " that its object's class does not have");
  }
  return **held;
}

template <class Wrapper>
const Wrapper& Session::released() {
  const Wrapper* wrapper = nullptr;
  if constexpr (std::is_same_v<Wrapper, MRVCommunication>) {
    wrapper = releasedCommunication_.get();
  } else {
    wrapper = releasedCommunicationW_.get();
  }
  if (wrapper == nullptr) {
    throw protocol::ProtocolError("an Attach to a released communication object it never held");
  }
  return *wrapper;
}

}  // namespace Morvane::agent
