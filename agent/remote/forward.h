// Forwarding one operation to the agent: the In and InOut values go out in parameter order; the
// answer's result code and values are read whole into locals first and only then written into
// the caller's variables, so an answer that breaks the protocol changes none of them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <morvane/detail/factory.h>
#include <morvane/detail/server_object.h>
#include <morvane/morvane.h>

#include "protocol/errors.h"
#include "protocol/operations.h"
#include "protocol/outcome.h"
#include "protocol/values.h"
#include "remote/channel.h"

namespace Morvane::remote {

// The handle that a wrapper's token carries (0 for a released wrapper).
inline uint64_t handleOf(const void* token) {
  return static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(token));
}
inline void* tokenOf(uint64_t handle) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle));
}

namespace forwarding {

template <class Op, std::size_t I>
using Param = std::tuple_element_t<I, typename Op::Params>;
template <class D, class Op, std::size_t I>
constexpr bool isDirection = std::is_same_v<std::tuple_element_t<I, typename Op::Direction>, D>;
template <class Op, std::size_t I>
constexpr bool comesBack = isDirection<protocol::InOut, Op, I> || isDirection<protocol::Out, Op, I>;
template <class Op, std::size_t I>
constexpr bool goesOut = !isDirection<protocol::Out, Op, I>;

// Element arrays are held in the answer until they are assigned (the answer outlives them).
template <class Op, std::size_t I>
using Received = std::optional<typename protocol::Pending<std::remove_cvref_t<Param<Op, I>>>::type>;

template <class Op, std::size_t I, class Argument>
void send(protocol::Writer& out, const Argument& argument) {
  if constexpr (isDirection<protocol::Peer, Op, I>) {
    if constexpr (std::is_same_v<Argument, MRVCommunication>) {
      protocol::put(out, handleOf(argument.pESComm()));
    } else {
      protocol::put(out, handleOf(argument.pESCommW()));
    }
  } else if constexpr (goesOut<Op, I>) {
    protocol::put(out, argument);
  }
}

template <class Op, std::size_t I>
uint64_t peerHandle(const auto& argument) {
  if constexpr (!isDirection<protocol::Peer, Op, I>) {
    return 0;
  } else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(argument)>, MRVCommunication>) {
    return handleOf(argument.pESComm());
  } else {
    return handleOf(argument.pESCommW());
  }
}

// After an exception an Out value may be nil: the operation had not reached it.
template <class Op, std::size_t I>
void receive(protocol::Reader& in, Received<Op, I>& value, bool threw) {
  if constexpr (comesBack<Op, I>) {
    if (threw && isDirection<protocol::Out, Op, I> && in.takeNil()) return;
    value.emplace();
    protocol::get(in, *value);
  }
}

template <class Op, std::size_t I, class Argument>
void store(Received<Op, I>& value, Argument& argument) {
  if constexpr (comesBack<Op, I>) {
    if (value) protocol::assign(argument, std::move(*value));
  }
}

template <class Op, class Arguments, std::size_t... I>
int32_t forward(uint64_t handle, const Operation& what, [[maybe_unused]] Arguments arguments,
                std::index_sequence<I...>) {
  constexpr uint32_t sent = (0U + ... + (goesOut<Op, I> ? 1U : 0U));
  protocol::Writer out(2 + sent);
  protocol::put(out, Op::number);
  protocol::put(out, handle);
  (send<Op, I>(out, std::get<I>(arguments)), ...);
  const uint64_t peer = (0U + ... + peerHandle<Op, I>(std::get<I>(arguments)));

  [[maybe_unused]] std::tuple<Received<Op, I>...> received;
  protocol::Outcome outcome;
  // The answer lives in the connection's receive buffer: it is checked whole and then stored
  // into the caller's variables before the channel's next exchange.
  Channel::instance().exchange(out.finish(), {handle, peer}, what, [&](auto answer) {
    protocol::Reader in(answer);
    outcome = protocol::readOutcome(in);
    if (!outcome.error) {
      (receive<Op, I>(in, std::get<I>(received), false), ...);
    } else if (in.remaining() > 0) {
      // An answer too large for a message comes without values.
      (receive<Op, I>(in, std::get<I>(received), true), ...);
    }
    in.finish();
    (store<Op, I>(std::get<I>(received), std::get<I>(arguments)), ...);
  });
  if (outcome.error) protocol::raise(outcome.error->kind, outcome.error->message);
  return outcome.result;
}

}  // namespace forwarding

// Forwards Op for the live wrapper `self` (ObjectReleasedError when it is released, as
// in-process) with the caller's own arguments.
template <class Op, class... Arguments>
int32_t forward(const detail::ServerObject& self, const char* className, const char* operation,
                Arguments&&... arguments) {
  const uint64_t handle = handleOf(self.live(className, operation));
  return forwarding::forward<Op>(handle, Operation{className, operation},
                                 std::forward_as_tuple(arguments...),
                                 std::index_sequence_for<Arguments...>{});
}

// The factory of every class: clears `out`, asks the agent for a new object and adopts it on 0.
template <class Wrapper>
int32_t create(std::unique_ptr<Wrapper>& out, const char* className, const char* operation) {
  out.reset();
  const Operation what{className, operation};
  Channel& channel = Channel::instance();
  const uint64_t handle = channel.newHandle(what);
  protocol::Writer request(3);
  protocol::put(request, static_cast<uint16_t>(protocol::Control::Create));
  protocol::put(request, handle);
  protocol::put(request, static_cast<uint8_t>(protocol::ClassOf<Wrapper>::id));
  protocol::Outcome outcome;
  channel.exchange(request.finish(), {handle}, what, [&](auto answer) {
    protocol::Reader in(answer);
    outcome = protocol::readOutcome(in);
    in.finish();
  });
  if (outcome.error) protocol::raise(outcome.error->kind, outcome.error->message);
  if (outcome.result == 0) {
    out = detail::Factory::adopt<Wrapper>(detail::ServerObject(tokenOf(handle)));
  }
  return outcome.result;
}

}  // namespace Morvane::remote
