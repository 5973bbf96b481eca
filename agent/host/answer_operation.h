// Answering one forwarded operation: read its In and InOut values into locals of the agent, call
// the library's wrapper with them, and send back what the operation changed, or the exception it
// raised with the values as they stood then.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "host/session.h"
#include "protocol/errors.h"
#include "protocol/operations.h"
#include "protocol/values.h"

namespace Morvane::agent {

namespace answering {

template <class Op, std::size_t I>
using Param = std::tuple_element_t<I, typename Op::Params>;
template <class Op, std::size_t I>
using DirectionOf = std::tuple_element_t<I, typename Op::Direction>;
template <class D, class Op, std::size_t I>
constexpr bool isDirection = std::is_same_v<DirectionOf<Op, I>, D>;

// A Peer parameter is held as the communication wrapper it names; the others by value.
template <class Op, std::size_t I>
using Local =
    std::conditional_t<isDirection<protocol::Peer, Op, I>, const std::remove_cvref_t<Param<Op, I>>*,
                       std::remove_cvref_t<Param<Op, I>>>;

template <class Op, std::size_t I>
void readParam(Session& session, protocol::Reader& in, Local<Op, I>& local) {
  if constexpr (isDirection<protocol::Peer, Op, I>) {
    using Communication = std::remove_cvref_t<Param<Op, I>>;
    uint64_t handle = 0;
    protocol::get(in, handle);
    local =
        handle == 0 ? &session.released<Communication>() : &session.object<Communication>(handle);
  } else if constexpr (!isDirection<protocol::Out, Op, I>) {
    protocol::get(in, local);
  }
}

template <class Op, std::size_t I>
decltype(auto) argument(Local<Op, I>& local) {
  if constexpr (isDirection<protocol::Peer, Op, I>) {
    return *local;
  } else {
    return (local);
  }
}

template <class Op, std::size_t I>
consteval uint32_t sentBack() {
  return isDirection<protocol::InOut, Op, I> || isDirection<protocol::Out, Op, I> ? 1 : 0;
}

// The local is not used again: a large element array goes to the answer without a copy.
template <class Op, std::size_t I>
void writeParam(protocol::Writer& out, Local<Op, I>& local, bool threw) {
  if constexpr (isDirection<protocol::InOut, Op, I>) {
    protocol::put(out, std::move(local));
  } else if constexpr (isDirection<protocol::Out, Op, I>) {
    // After an exception an Out value that still has its initial value was not reached.
    if (threw && local == Local<Op, I>{}) {
      out.nil();
    } else {
      protocol::put(out, std::move(local));
    }
  }
}

template <class Op, std::size_t... I>
protocol::Writer answerOperation(Session& session, uint64_t handle, protocol::Reader& in,
                                 std::index_sequence<I...> /*positions*/) {
  std::tuple<Local<Op, I>...> locals{};
  (readParam<Op, I>(session, in, std::get<I>(locals)), ...);
  in.finish();
  auto& wrapper = session.object<typename Op::Wrapper>(handle);

  std::optional<int32_t> result;
  std::optional<protocol::CaughtError> error;
  try {
    result = std::invoke(Op::method, wrapper, argument<Op, I>(std::get<I>(locals))...);
  } catch (...) {
    error = protocol::classifyCurrentException();
  }

  const uint32_t values = (0U + ... + sentBack<Op, I>());
  try {
    if (result) {
      protocol::Writer out = session.reply(2 + values);
      protocol::put(out, static_cast<uint8_t>(protocol::Reply::Returned));
      protocol::put(out, *result);
      (writeParam<Op, I>(out, std::get<I>(locals), false), ...);
      return out;
    }
    protocol::Writer out = session.reply(3 + values);
    protocol::put(out, static_cast<uint8_t>(protocol::Reply::Threw));
    protocol::put(out, static_cast<uint8_t>(error->kind));
    out.utf8(error->message);
    (writeParam<Op, I>(out, std::get<I>(locals), true), ...);
    return out;
  } catch (const protocol::ProtocolError&) {
    // An answer beyond the message limit: to the client, a buffer that cannot be made; without
    // values, so the client's variables stay as they were.
    protocol::Writer out(3);
    protocol::put(out, static_cast<uint8_t>(protocol::Reply::Threw));
    protocol::put(out, static_cast<uint8_t>(protocol::ErrorKind::BadAlloc));
    out.utf8("the answer exceeds the agent's message limit");
    return out;
  }
}

}  // namespace answering

template <class Op>
protocol::Writer answerOperation(Session& session, uint64_t handle, protocol::Reader& in) {
  return answering::answerOperation<Op>(
      session, handle, in, std::make_index_sequence<std::tuple_size_v<typename Op::Params>>{});
}

}  // namespace Morvane::agent
