// Seeds of the agent's request target: each a connection's messages, the greeting first. One
// session per operation (every class created, then the operation with sample values), one with
// every operation in turn and every object released, attaches to a released communication
// object, and the requests the agent must refuse: another version, unknown operations, classes
// and handles, values of the wrong shape, a length past the message limit.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "protocol/errors.h"
#include "protocol/handshake.h"
#include "protocol/message.h"
#include "protocol/operations.h"
#include "protocol/plant_requests.h"
#include "protocol/values.h"
#include "seeds.h"

namespace Morvane::fuzzseeds {
namespace {

using Messages = std::vector<uint8_t>;

void append(Messages& messages, protocol::Writer& writer) {
  const auto bytes = writer.finish();
  messages.insert(messages.end(), bytes.begin(), bytes.end());
}

Messages hello(uint32_t version = protocol::kProtocolVersion) {
  Messages messages;
  protocol::Writer out(protocol::kHelloFields);
  protocol::writeHello(out, {version});
  append(messages, out);
  return messages;
}

template <class... Values>
void request(Messages& messages, uint16_t number, uint64_t handle, const Values&... values) {
  protocol::Writer out(2 + sizeof...(Values));
  protocol::put(out, number);
  protocol::put(out, handle);
  (protocol::put(out, values), ...);
  append(messages, out);
}

// Each class's object under the handle of its class number.
template <class Wrapper>
uint64_t handleOf() {
  return static_cast<uint64_t>(protocol::ClassOf<Wrapper>::id);
}

void createAll(Messages& messages) {
  for (uint8_t id = 1; id <= 10; ++id) {
    request(messages, static_cast<uint16_t>(protocol::Control::Create), uint64_t{id}, id);
  }
}

// Values that make the library do its work: a device, a few elements, a count of three, the
// USB connection of the simulated plant; records with every member set apart from its default,
// so that a member read into the wrong place shows.
template <class T>
T sample() {
  if constexpr (std::is_same_v<T, CcSlaveInfo>) {
    return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -12, CcSlave::KQ_MA5_A};
  } else if constexpr (std::is_same_v<T, PlcUnitInfo>) {
    PlcUnitInfo unit;
    unit.IsIQR = true;
    unit.SlotNum = 1;
    unit.XyTop = 0x20;
    unit.ProductNum = u"P1";
    unit.SerialNum = u"S1";
    unit.UnitType = PlcUnitType::RJ71GF11;
    unit.IsEtherAndIEField = true;
    unit.TotalNumbOfConnectedDevices = 2;
    unit.SlaveInfos = {sample<CcSlaveInfo>(), CcSlaveInfo{}};
    return unit;
  } else if constexpr (std::is_same_v<T, ECMOPEN>) {
    ECMOPEN open;
    open.lProtocolType = ProtocolType::USB;
    open.lpszHostAddress.reset();
    return open;
  } else if constexpr (std::is_same_v<T, String>) {
    return u"D0";
  } else if constexpr (std::is_same_v<T, std::vector<OptString>>) {
    return {u"D0", u"M0", std::nullopt};
  } else if constexpr (std::is_same_v<T, ErrCheckFlag>) {
    return ErrCheckFlag::SET_ERR;
  } else if constexpr (std::is_same_v<T, bool>) {
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    return 3;
  } else if constexpr (requires(T list) { list.push_back(list.front()); }) {
    if constexpr (std::is_integral_v<typename T::value_type>) {
      return T(3);
    } else {
      return T{sample<typename T::value_type>(), typename T::value_type{}};
    }
  } else {
    return T{};
  }
}

template <class Op, std::size_t I>
using Param = std::remove_cvref_t<std::tuple_element_t<I, typename Op::Params>>;
template <class Op, std::size_t I>
using DirectionOf = std::tuple_element_t<I, typename Op::Direction>;

// The value of parameter I in a request, if it travels there (Out values do not; a Peer
// travels as the handle of its communication object).
template <class Op, std::size_t I>
void putParam(protocol::Writer& out) {
  using Direction = DirectionOf<Op, I>;
  if constexpr (std::is_same_v<Direction, protocol::Peer>) {
    protocol::put(out, handleOf<Param<Op, I>>());
  } else if constexpr (!std::is_same_v<Direction, protocol::Out>) {
    protocol::put(out, sample<Param<Op, I>>());
  }
}

template <class Op, std::size_t... I>
void operation(Messages& messages, std::index_sequence<I...> /*positions*/) {
  constexpr uint32_t sent =
      (0U + ... + (std::is_same_v<DirectionOf<Op, I>, protocol::Out> ? 0U : 1U));
  protocol::Writer out(2 + sent);
  protocol::put(out, Op::number);
  protocol::put(out, handleOf<typename Op::Wrapper>());
  (putParam<Op, I>(out), ...);
  append(messages, out);
}

template <class Op>
void operation(Messages& messages) {
  operation<Op>(messages, std::make_index_sequence<std::tuple_size_v<typename Op::Params>>{});
}

// The greeting, every class created, both communication objects opened on USB and every other
// object attached to one of them.
Messages connected() {
  Messages messages = hello();
  createAll(messages);
  operation<protocol::op::CommunicationOpen>(messages);
  operation<protocol::op::CommunicationWOpen>(messages);
  operation<protocol::op::CpuSystemAttach>(messages);
  operation<protocol::op::CpuSystemWAttach>(messages);
  operation<protocol::op::DeviceBlockAttach>(messages);
  operation<protocol::op::DeviceBlockWAttach>(messages);
  operation<protocol::op::DeviceRandomWAttach>(messages);
  operation<protocol::op::SpecialUnitWAttach>(messages);
  return messages;
}

// Operations that end what connected() set up: last in a session of every operation.
template <class Op>
constexpr bool ends() {
  using namespace protocol::op;
  return std::is_same_v<Op, CommunicationClose> || std::is_same_v<Op, CommunicationWClose> ||
         std::is_same_v<Op, CpuSystemDetach> || std::is_same_v<Op, CpuSystemWDetach> ||
         std::is_same_v<Op, DeviceBlockDetach> || std::is_same_v<Op, DeviceBlockWDetach> ||
         std::is_same_v<Op, DeviceRandomWDetach> || std::is_same_v<Op, SpecialUnitWDetach>;
}

// Every operation once after `messages`, in table order.
template <class... Ops>
void eachOnce(Messages& messages, std::tuple<Ops...>* /*operations*/) {
  (operation<Ops>(messages), ...);
}

template <class... Ops>
void everyOperation(Seeds& seeds, Messages& all, std::tuple<Ops...>* /*operations*/) {
  (
      [&] {
        Messages messages = connected();
        operation<Ops>(messages);
        seeds.add("op-" + std::to_string(Ops::number), messages);
        if constexpr (!ends<Ops>()) operation<Ops>(all);
      }(),
      ...);
  (
      [&] {
        if constexpr (ends<Ops>()) operation<Ops>(all);
      }(),
      ...);
}

}  // namespace

void writeSeeds(Seeds& seeds) {
  const auto create = static_cast<uint16_t>(protocol::Control::Create);
  const auto release = static_cast<uint16_t>(protocol::Control::Release);
  const auto echo = static_cast<uint16_t>(protocol::Control::Echo);

  Messages all = connected();
  everyOperation(seeds, all, static_cast<protocol::op::All*>(nullptr));
  for (uint64_t handle = 10; handle >= 1; --handle) request(all, release, handle);
  seeds.add("session-every-operation", all);

  // Every operation on objects never attached, and on objects whose communication objects the
  // client released.
  Messages unattached = hello();
  createAll(unattached);
  eachOnce(unattached, static_cast<protocol::op::All*>(nullptr));
  seeds.add("session-unattached", unattached);
  Messages orphaned = connected();
  request(orphaned, release, uint64_t{1});
  request(orphaned, release, uint64_t{2});
  eachOnce(orphaned, static_cast<protocol::op::All*>(nullptr));
  seeds.add("session-communication-released", orphaned);

  // The library's refusals of its own kinds: a TCP open without a host address (a null
  // reference), one with an address too short, a negative SLMP size (a length error).
  Messages refusals = connected();
  ECMOPEN noAddress;
  noAddress.lProtocolType = ProtocolType::TCPIP;
  noAddress.lpszHostAddress.reset();
  request(refusals, protocol::op::CommunicationWOpen::number, uint64_t{2}, noAddress);
  ECMOPEN shortAddress;
  shortAddress.lProtocolType = ProtocolType::UDPIP;
  shortAddress.lpszHostAddress = std::vector<uint8_t>{1, 2};
  request(refusals, protocol::op::CommunicationOpen::number, uint64_t{1}, shortAddress);
  request(refusals, protocol::op::SpecialUnitWData::number, uint64_t{8}, int32_t{0}, int32_t{-1});
  seeds.add("library-refusals", refusals);

  // An attach to a released communication object travels as handle 0.
  Messages released = hello();
  request(released, create, uint64_t{1}, uint8_t{1});
  request(released, create, uint64_t{2}, uint8_t{2});
  request(released, create, uint64_t{3}, uint8_t{3});
  request(released, create, uint64_t{4}, uint8_t{4});
  request(released, release, uint64_t{1});
  request(released, release, uint64_t{2});
  request(released, protocol::op::CpuSystemAttach::number, uint64_t{3}, uint64_t{0});
  request(released, protocol::op::CpuSystemWAttach::number, uint64_t{4}, uint64_t{0});
  seeds.add("attach-released", released);
  Messages neverHeld = hello();
  request(neverHeld, create, uint64_t{3}, uint8_t{3});
  request(neverHeld, protocol::op::CpuSystemAttach::number, uint64_t{3}, uint64_t{0});
  seeds.add("attach-never-held", neverHeld);

  Messages echoed = hello();
  request(echoed, echo, uint64_t{0}, std::vector<uint8_t>{1, 2, 3}, uint32_t{16});
  seeds.add("echo", echoed);

  // The plant requests, which an agent that serves no named plant refuses as such.
  Messages plantRequests = hello();
  for (const protocol::Control plantRequest :
       {protocol::Control::PlantStatus, protocol::Control::PlantSave, protocol::Control::PlantLoad,
        protocol::Control::PlantStop}) {
    protocol::Writer out(protocol::plantRequestFields(plantRequest));
    protocol::writePlantRequest(out, plantRequest, "plant.json");
    append(plantRequests, out);
  }
  seeds.add("plant-requests", plantRequests);

  // Values at and past what the library and the message limit take.
  Messages large = connected();
  request(large, protocol::op::DeviceBlockWRead::number, uint64_t{6}, uint32_t{0xFFFFFFFFU},
          String(u"D0"), false);
  request(large, protocol::op::DeviceBlockRead64::number, uint64_t{5}, uint32_t{8388608},
          String(u"D0"));
  request(large, protocol::op::DeviceBlockWrite32::number, uint64_t{5}, String(u"D0"),
          std::vector<uint32_t>{});
  request(large, protocol::op::CommunicationWCpuList::number, uint64_t{2}, int32_t{-1},
          std::vector<CPUINFO>{});
  // A list of 16 records takes 3 bytes of head; one of 1,048,577 is refused before the call.
  for (const int32_t count : {16, 1048577}) {
    request(large, protocol::op::CommunicationWCpuList::number, uint64_t{2}, count,
            std::vector<CPUINFO>{});
  }
  seeds.add("sizes-at-limits", large);

  // One operation answered in each of its ways in one session: returned with its values, threw
  // with its Out value not reached (a negative size), past the message limit after the call (its
  // offset and size take 5 bytes each, more than the least the agent counts before the call), and
  // refused as past the limit before the call.
  Messages everyWay = connected();
  for (const int32_t size : {16, -1, 67108850, 67108855}) {
    request(everyWay, protocol::op::SpecialUnitWData::number, uint64_t{8}, int32_t{2147483647},
            size);
  }
  seeds.add("answered-every-way", everyWay);

  // Refusals, each ending its connection.
  seeds.add("hello-other-version", hello(2));
  Messages greeting;
  protocol::Writer wrongGreeting(2);
  wrongGreeting.utf8("morvane-agenT");
  wrongGreeting.unsignedInteger(protocol::kProtocolVersion);
  append(greeting, wrongGreeting);
  seeds.add("hello-wrong-greeting", greeting);
  const auto refused = [&](const std::string& name, auto&& write) {
    Messages messages = hello();
    request(messages, create, uint64_t{6}, uint8_t{6});
    write(messages);
    seeds.add(name, messages);
  };
  refused("operation-15", [&](Messages& m) { request(m, uint16_t{15}, uint64_t{6}); });
  refused("operation-72", [&](Messages& m) { request(m, uint16_t{72}, uint64_t{6}); });
  refused("plant-save-without-file", [&](Messages& m) {
    request(m, static_cast<uint16_t>(protocol::Control::PlantSave), uint64_t{0});
  });
  refused("handle-unknown", [&](Messages& m) {
    request(m, protocol::op::DeviceBlockWIsAccess::number, uint64_t{7});
  });
  refused("handle-other-class",
          [&](Messages& m) { request(m, protocol::op::DeviceBlockIsAccess::number, uint64_t{6}); });
  refused("create-handle-0", [&](Messages& m) { request(m, create, uint64_t{0}, uint8_t{1}); });
  refused("create-twice", [&](Messages& m) { request(m, create, uint64_t{6}, uint8_t{6}); });
  refused("create-class-11", [&](Messages& m) { request(m, create, uint64_t{8}, uint8_t{11}); });
  refused("release-unknown", [&](Messages& m) { request(m, release, uint64_t{9}); });
  refused("value-left-over", [&](Messages& m) {
    request(m, protocol::op::DeviceBlockWIsAccess::number, uint64_t{6}, uint8_t{0});
  });
  refused("text-odd-bytes", [&](Messages& m) {
    request(m, protocol::op::DeviceBlockWRead::number, uint64_t{6}, uint32_t{1},
            std::vector<uint8_t>{'D', 0, '0'}, false);
  });
  // 64-bit elements in 12 bytes.
  refused("elements-odd-bytes", [&](Messages& m) {
    request(m, protocol::op::DeviceBlockWWrite::number, uint64_t{6}, String(u"D0"),
            std::vector<uint8_t>(12), false);
  });
  refused("echo-past-limit", [&](Messages& m) {
    request(m, echo, uint64_t{0}, std::vector<uint8_t>{}, uint32_t{0x04000000});
  });
  // Payloads that are no message of the protocol: a raw payload after its length prefix.
  const auto raw = [&](const std::string& name, std::vector<uint8_t> payload) {
    refused(name, [&](Messages& m) {
      putU32(m, static_cast<uint32_t>(payload.size()));
      m.insert(m.end(), payload.begin(), payload.end());
    });
  };
  raw("bytes-after-array", {0x92, 0x33, 0x06, 0x00});
  raw("never-used-byte", {0x92, 0xc1, 0x06});
  raw("array-cut-short", {0x93, 0x33});
  raw("array-count-past-bytes", {0xdd, 0xff, 0xff, 0xff, 0xff, 0x01});
  raw("number-as-text", {0x92, 0xa1, 0x33, 0x06});
  raw("number-negative", {0x92, 0xff, 0x06});
  raw("number-past-16-bits", {0x92, 0xce, 0x00, 0x01, 0x00, 0x00, 0x06});
  raw("map-in-message", {0x92, 0x81, 0x01, 0x02, 0x06});
  // An extension of 2^32 - 1 bytes, whose size the parser of a 32-bit agent cannot hold (found by
  // fuzzing: it escaped the reader as the parser's own exception), in a request and as the
  // greeting.
  raw("extension-past-32-bits", {0x92, 0xc9, 0xff, 0xff, 0xff, 0xff, 0x00, 0x06});
  Messages extendedGreeting;
  putU32(extendedGreeting, 7);
  extendedGreeting.insert(extendedGreeting.end(), {0x92, 0xc9, 0xff, 0xff, 0xff, 0xff, 0x00});
  seeds.add("hello-extension-past-32-bits", extendedGreeting);
  refused("signed-as-text", [&](Messages& m) {
    protocol::Writer out(3);
    protocol::put(out, protocol::op::SpecialUnitWSendReceive::number);
    protocol::put(out, uint64_t{6});
    out.utf8("3");
    append(m, out);
  });
  raw("not-an-array", {0x33});
  // Answers as a client reads them (each is also no request of the agent's): returned, each kind
  // of exception, and the kinds of answer and of exception that the protocol does not have.
  const auto answer = [&](const std::string& name, uint8_t reply, auto&& write) {
    Messages messages = hello();
    protocol::Writer out(reply == static_cast<uint8_t>(protocol::Reply::Threw) ? 3 : 2);
    protocol::put(out, reply);
    write(out);
    append(messages, out);
    seeds.add("answer-" + name, messages);
  };
  const auto threw = static_cast<uint8_t>(protocol::Reply::Threw);
  answer("returned", static_cast<uint8_t>(protocol::Reply::Returned),
         [](protocol::Writer& out) { protocol::put(out, int32_t{-5}); });
  for (uint8_t kind = 0; kind <= protocol::kLastErrorKind + 1; ++kind) {
    answer("threw-kind-" + std::to_string(kind), threw, [kind](protocol::Writer& out) {
      protocol::put(out, kind);
      out.utf8("what kind " + std::to_string(kind) + " says");
    });
  }
  answer("unknown-kind", uint8_t{2}, [](protocol::Writer& out) { protocol::put(out, int32_t{0}); });
  refused("signed-past-32-bits", [&](Messages& m) {
    request(m, protocol::op::SystemWTypeSize::number, uint64_t{10}, int64_t{1} << 40);
  });
  refused("length-past-limit", [&](Messages& m) {
    m.insert(m.end(), {uint8_t{0x01}, uint8_t{0x00}, uint8_t{0x00}, uint8_t{0x04}});
  });
}

}  // namespace Morvane::fuzzseeds
