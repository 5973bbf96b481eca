// Answering one forwarded operation: read its In and InOut values into locals of the agent, call
// the library's wrapper with them, and send back what the operation changed, or the exception it
// raised with the values as they stood then. An answer that could not fit the message limit is
// refused before the library is called.
#pragma once

#include <algorithm>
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

// The operations whose request sets how much comes back. Elements<At, Bytes>: the parameter at
// `At` asks for that many elements of `Bytes` bytes each, sent back as one byte string.
// Records<At>: it asks for that many records, sent back as one list, each record at least one
// byte (its array head).
template <class Op>
struct Counted {
  static constexpr bool counts = false;
};
template <std::size_t At, std::size_t Bytes, bool List = false>
struct Elements {
  static constexpr bool counts = true;
  static constexpr std::size_t countAt = At;
  static constexpr std::size_t elementBytes = Bytes;
  static constexpr bool list = List;
};
template <std::size_t At>
using Records = Elements<At, 1, true>;
template <>
struct Counted<protocol::op::DeviceBlockRead32> : Elements<0, 4> {};
template <>
struct Counted<protocol::op::DeviceBlockRead64> : Elements<0, 8> {};
// With the bit flag the library stages 16 points an element, but the answer keeps the count.
template <>
struct Counted<protocol::op::DeviceBlockWRead> : Elements<0, 8> {};
template <>
struct Counted<protocol::op::SpecialUnitWData> : Elements<1, 1> {};
template <>
struct Counted<protocol::op::CommunicationCpuList> : Records<0> {};
template <>
struct Counted<protocol::op::CommunicationWCpuList> : Records<0> {};

// The random reads send back one element per name of their request's lists, each list within
// kMaxListElements: 16 bytes a name at most (bit, word, double and quad word), so that even their
// largest answer fits.
static_assert(std::size_t{4} * 8 * protocol::kMaxListElements + 64 <= protocol::kMaxMessageBytes,
              "a random read's answer always fits the message limit");

// The fewest bytes that the answer can take after its length prefix, whatever the library and
// the server answer: its array head, the reply kind, then at least one byte for the result and
// for each value sent back, and for a counted operation the whole of what its request asked
// for. Beyond kMaxMessageBytes it can never be sent.
template <class Op, class Locals>
uint64_t leastAnswerBytes(const Locals& locals, uint32_t values) {
  uint64_t least = 1 + 1 + 1 + values;
  if constexpr (Counted<Op>::counts) {
    using Count = Counted<Op>;
    // A negative count is the library's to refuse.
    const auto asked =
        static_cast<uint64_t>(std::max<int64_t>(0, std::get<Count::countAt>(locals)));
    if (asked > protocol::kMaxMessageBytes) return asked;
    if (Count::list && asked > protocol::kMaxListElements) return protocol::kMaxMessageBytes + 1;
    const auto count = static_cast<std::size_t>(asked);
    const std::size_t head =
        Count::list ? protocol::arrayHeadBytes(count) : protocol::binaryHeadBytes(count);
    least += head + asked * Count::elementBytes - 1;
  }
  return least;
}

// The answer to a request whose answer exceeds the message limit: to the client, a buffer that
// cannot be made; without values, so the client's variables stay as they were.
inline protocol::Writer beyondTheMessageLimit() {
  protocol::Writer out(3);
  protocol::put(out, static_cast<uint8_t>(protocol::Reply::Threw));
  protocol::put(out, static_cast<uint8_t>(protocol::ErrorKind::BadAlloc));
  out.utf8("the answer exceeds the agent's message limit");
  return out;
}

template <class Op, std::size_t... I>
protocol::Writer answerOperation(Session& session, uint64_t handle, protocol::Reader& in,
                                 std::index_sequence<I...> /*positions*/) {
  std::tuple<Local<Op, I>...> locals{};
  (readParam<Op, I>(session, in, std::get<I>(locals)), ...);
  in.finish();
  auto& wrapper = session.object<typename Op::Wrapper>(handle);
  const uint32_t values = (0U + ... + sentBack<Op, I>());
  if (leastAnswerBytes<Op>(locals, values) > protocol::kMaxMessageBytes) {
    return beyondTheMessageLimit();
  }

  std::optional<int32_t> result;
  std::optional<protocol::CaughtError> error;
  try {
    result = std::invoke(Op::method, wrapper, argument<Op, I>(std::get<I>(locals))...);
  } catch (...) {
    error = protocol::classifyCurrentException();
  }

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
    // Beyond the limit after all, with what the library and the server answered.
    return beyondTheMessageLimit();
  }
}

}  // namespace answering

template <class Op>
protocol::Writer answerOperation(Session& session, uint64_t handle, protocol::Reader& in) {
  return answering::answerOperation<Op>(
      session, handle, in, std::make_index_sequence<std::tuple_size_v<typename Op::Params>>{});
}

}  // namespace Morvane::agent
