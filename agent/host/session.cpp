// Requests of one client: the control requests (create, release, echo) and the table of
// forwarded operations, indexed by operation number.
#include "host/session.h"

#include <algorithm>
#include <array>
#include <limits>

#include "host/answer_operation.h"
#include "host/client_counts.h"
#include "host/plant_requests.h"
#include "protocol/errors.h"
#include "protocol/values.h"

namespace Morvane::agent {

namespace {

using protocol::Reader;
using protocol::Writer;

using Handler = Writer (*)(Session&, uint64_t, Reader&);
constexpr std::size_t kOperations = protocol::kLastOperation - protocol::kFirstOperation + 1;

// The table is built and checked by the compiler alone (consteval): no code of it runs.
template <class... Ops>
consteval bool numbersFillTheRange(std::tuple<Ops...>* /*operations*/) {
  std::array<bool, kOperations> seen{};
  for (uint16_t number : {Ops::number...}) {
    if (number < protocol::kFirstOperation || number > protocol::kLastOperation) return false;
    if (seen[number - protocol::kFirstOperation]) return false;
    seen[number - protocol::kFirstOperation] = true;
  }
  return sizeof...(Ops) == kOperations;
}
static_assert(numbersFillTheRange(static_cast<protocol::op::All*>(nullptr)),
              "operation numbers are distinct and leave no gap");

template <class... Ops>
consteval std::array<Handler, kOperations> tableOf(std::tuple<Ops...>* /*operations*/) {
  std::array<Handler, kOperations> table{};
  ((table[Ops::number - protocol::kFirstOperation] = &answerOperation<Ops>), ...);
  return table;
}

constexpr std::array<Handler, kOperations> kHandlers =
    tableOf(static_cast<protocol::op::All*>(nullptr));

Writer returned() {
  Writer out(1);
  protocol::put(out, static_cast<uint8_t>(protocol::Reply::Returned));
  return out;
}

Writer threw(const protocol::CaughtError& error) {
  Writer out(3);
  protocol::put(out, static_cast<uint8_t>(protocol::Reply::Threw));
  protocol::put(out, static_cast<uint8_t>(error.kind));
  out.utf8(error.message);
  return out;
}

// Calls make<Wrapper>() for the class that `id` names; false when it names none.
template <class Make, class... Wrappers>
bool forClass(protocol::ClassId id, Make&& make, std::tuple<Wrappers...>* /*classes*/) {
  return ((protocol::ClassOf<Wrappers>::id == id ? (make.template operator()<Wrappers>(), true)
                                                 : false) ||
          ...);
}

}  // namespace

Session::~Session() {
  releaseAll();
  if (counted_) clientLeft();
}

void Session::releaseAll() noexcept {
  while (!objects_.empty()) {
    auto newest = std::prev(objects_.end());
    Object object = std::move(newest->second);
    objects_.erase(newest);
    // Destroying the wrapper releases its server object.
  }
  releasedCommunication_.reset();
  releasedCommunicationW_.reset();
}

protocol::Outgoing Session::answer(std::span<const uint8_t> request) {
  if (reply_) spare_ = reply_->takeStorage();
  reply_.reset();
  Reader in(request, protocol::clientValuesAllowed(request.size()));
  uint16_t number = 0;
  uint64_t handle = 0;
  protocol::get(in, number);
  protocol::get(in, handle);
  if (!counted_ && !protocol::isPlantRequest(number)) {
    counted_ = true;
    clientArrived();
  }
  Writer built = [&] {
    switch (static_cast<protocol::Control>(number)) {
      case protocol::Control::Create:
        return create(handle, in);
      case protocol::Control::Release:
        return release(handle, in);
      case protocol::Control::Echo:
        return echo(in);
      case protocol::Control::PlantStatus:
      case protocol::Control::PlantSave:
      case protocol::Control::PlantLoad:
      case protocol::Control::PlantStop:
        return answerPlantRequest(static_cast<protocol::Control>(number), in);
    }
    if (number < protocol::kFirstOperation || number > protocol::kLastOperation) {
      throw protocol::ProtocolError("a request for operation " + std::to_string(number) +
                                    ", which does not exist");
    }
    return kHandlers[number - protocol::kFirstOperation](*this, handle, in);
  }();
  reply_.emplace(std::move(built));
  return reply_->finishOutgoing();
}

Writer Session::create(uint64_t handle, Reader& in) {
  uint8_t classNumber = 0;
  protocol::get(in, classNumber);
  in.finish();
  if (handle == 0 || objects_.contains(handle)) {
    throw protocol::ProtocolError("a create with handle " + std::to_string(handle) +
                                  ", which is 0 or already in use");
  }
  int32_t result = 0;
  try {
    const bool known = forClass(
        static_cast<protocol::ClassId>(classNumber),
        [&]<class Wrapper>() {
          std::unique_ptr<Wrapper> wrapper;
          result = protocol::ClassOf<Wrapper>::create(wrapper);
          if (wrapper) objects_.emplace(handle, std::move(wrapper));
        },
        static_cast<protocol::AllClasses*>(nullptr));
    if (!known) {
      throw protocol::ProtocolError("a create of class " + std::to_string(classNumber) +
                                    ", which does not exist");
    }
  } catch (const protocol::ProtocolError&) {
    throw;
  } catch (...) {
    return threw(protocol::classifyCurrentException());
  }
  Writer out(2);
  protocol::put(out, static_cast<uint8_t>(protocol::Reply::Returned));
  protocol::put(out, result);
  return out;
}

Writer Session::release(uint64_t handle, Reader& in) {
  in.finish();
  const auto found = objects_.find(handle);
  if (found == objects_.end()) {
    throw protocol::ProtocolError("a release of handle " + std::to_string(handle) +
                                  ", which this client does not hold");
  }
  Object object = std::move(found->second);
  objects_.erase(found);
  std::visit(
      [&](auto& wrapper) {
        wrapper->Dispose();
        using Wrapper = std::remove_cvref_t<decltype(*wrapper)>;
        if constexpr (std::is_same_v<Wrapper, MRVCommunication>) {
          releasedCommunication_ = std::move(wrapper);
        } else if constexpr (std::is_same_v<Wrapper, MRVCommunicationW>) {
          releasedCommunicationW_ = std::move(wrapper);
        }
      },
      object);
  return returned();
}

Writer Session::echo(Reader& in) {
  static_cast<void>(in.bytes());
  uint32_t answerLength = 0;
  protocol::get(in, answerLength);
  in.finish();
  // Like an operation's, an answer beyond the limit is refused before its room is made.
  if (uint64_t{2} + protocol::binaryHeadBytes(answerLength) + answerLength >
      protocol::kMaxMessageBytes) {
    return answering::beyondTheMessageLimit();
  }
  Writer out = reply(2);
  protocol::put(out, static_cast<uint8_t>(protocol::Reply::Returned));
  const std::span<uint8_t> room = out.binary(answerLength);
  std::fill(room.begin(), room.end(), uint8_t{0});
  return out;
}

}  // namespace Morvane::agent
