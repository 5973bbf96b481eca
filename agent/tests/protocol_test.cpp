// Messages between agent and client: every kind of value comes back exactly as it was written,
// a message that is cut, padded, mistyped or too long is refused, never misread, and every kind
// of exception crosses as its wire number and comes back as its own type with its message.
#include <gtest/gtest.h>

#include <morvane/errors.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "protocol/errors.h"
#include "protocol/handshake.h"
#include "protocol/message.h"
#include "protocol/values.h"

namespace Morvane::protocol {
namespace {

std::vector<uint8_t> payloadOf(Writer& writer) {
  const std::span<const uint8_t> message = writer.finish();
  EXPECT_EQ(payloadLength(message.first<kLengthBytes>()), message.size() - kLengthBytes);
  return {message.begin() + kLengthBytes, message.end()};
}

template <class T>
T roundTrip(const T& value) {
  Writer writer(1);
  put(writer, value);
  const std::vector<uint8_t> payload = payloadOf(writer);
  Reader reader(payload);
  T read{};
  get(reader, read);
  reader.finish();
  return read;
}

CPUINFO sampleCpu() {
  CPUINFO cpu;
  cpu.IpAddress = {192, 168, 3, 39};
  cpu.SubNetMask = {255, 255, 255, 0};
  cpu.MacAddress = {0, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF};
  cpu.ProductNum = u"2345X6789";
  cpu.cpuName = u"R04ENCPU";
  cpu.Label = std::nullopt;
  cpu.Comment = u"";
  cpu.CpuType = -7;
  cpu.ConnectType = ConnectType::Usb;
  cpu.SeriesType = static_cast<SeriesType>(77);
  PlcUnitInfo unit;
  unit.IsIQR = true;
  unit.SlotNum = 3;
  unit.XyTop = 0x20;
  unit.ProductNum = u"A\u00e9\U0001F600";
  unit.UnitType = PlcUnitType::RJ71GF11;
  CcSlaveInfo slave;
  slave.StationNum = 120;
  slave.rwwSize = 0xFFFFFFFFU;
  slave.ccSlave = CcSlave::UNKNOWN;
  unit.SlaveInfos = {slave, CcSlaveInfo{}};
  cpu.UnitList = {unit, PlcUnitInfo{}};
  return cpu;
}

void expectSame(const CPUINFO& a, const CPUINFO& b) {
  EXPECT_EQ(a.IpAddress, b.IpAddress);
  EXPECT_EQ(a.SubNetMask, b.SubNetMask);
  EXPECT_EQ(a.MacAddress, b.MacAddress);
  EXPECT_EQ(a.ProductNum, b.ProductNum);
  EXPECT_EQ(a.cpuName, b.cpuName);
  EXPECT_EQ(a.Label, b.Label);
  EXPECT_EQ(a.Comment, b.Comment);
  EXPECT_EQ(a.CpuType, b.CpuType);
  EXPECT_EQ(a.ConnectType, b.ConnectType);
  EXPECT_EQ(a.SeriesType, b.SeriesType);
  ASSERT_EQ(a.UnitList.size(), b.UnitList.size());
  for (std::size_t i = 0; i < a.UnitList.size(); ++i) {
    const PlcUnitInfo& x = a.UnitList[i];
    const PlcUnitInfo& y = b.UnitList[i];
    EXPECT_EQ(x.IsIQR, y.IsIQR);
    EXPECT_EQ(x.SlotNum, y.SlotNum);
    EXPECT_EQ(x.XyTop, y.XyTop);
    EXPECT_EQ(x.ProductNum, y.ProductNum);
    EXPECT_EQ(x.SerialNum, y.SerialNum);
    EXPECT_EQ(x.UnitType, y.UnitType);
    ASSERT_EQ(x.SlaveInfos.size(), y.SlaveInfos.size());
    for (std::size_t j = 0; j < x.SlaveInfos.size(); ++j) {
      EXPECT_EQ(x.SlaveInfos[j].StationNum, y.SlaveInfos[j].StationNum);
      EXPECT_EQ(x.SlaveInfos[j].rwwSize, y.SlaveInfos[j].rwwSize);
      EXPECT_EQ(x.SlaveInfos[j].ccSlave, y.SlaveInfos[j].ccSlave);
    }
  }
}

TEST(Values, NumbersAndTextsComeBackExactly) {
  EXPECT_EQ(roundTrip(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(roundTrip(uint32_t{0xFFFFFFFFU}), 0xFFFFFFFFU);
  EXPECT_EQ(roundTrip(static_cast<ErrCheckFlag>(-5)), static_cast<ErrCheckFlag>(-5));
  EXPECT_EQ(roundTrip(String(u"a\0b\xD800", 4)), String(u"a\0b\xD800", 4));
  // Absent and empty stay apart, alone and in lists.
  EXPECT_EQ(roundTrip(OptString{}), std::nullopt);
  EXPECT_EQ(roundTrip(OptString{u""}), OptString{u""});
  const std::vector<OptString> names{u"D0", std::nullopt, u"", u"M\u00e4"};
  EXPECT_EQ(roundTrip(names), names);
}

TEST(Values, ElementArraysTravelWholeInEveryWidth) {
  const std::vector<uint16_t> words{0, 1, 0xFFFF, 0x8001};
  const std::vector<uint32_t> doubles{0xDEADBEEFU, 0};
  const std::vector<uint64_t> quads{0xFFFFFFFFFFFFFFFFULL, 0x0102030405060708ULL};
  const std::vector<uint8_t> bytes(70000, 0xA5);
  EXPECT_EQ(roundTrip(words), words);
  EXPECT_EQ(roundTrip(doubles), doubles);
  EXPECT_EQ(roundTrip(quads), quads);
  EXPECT_EQ(roundTrip(bytes), bytes);
  EXPECT_TRUE(roundTrip(std::vector<uint64_t>{}).empty());
}

// A connection writes each message in the storage of the one before, and a caller's vector is
// filled in place: neither may keep anything of what it held.
TEST(Values, ReusedStorageKeepsNothingOfTheMessageBefore) {
  Writer large(1);
  put(large, std::vector<uint64_t>(1000, ~uint64_t{0}));
  static_cast<void>(large.finish());
  Writer small(2, large.takeStorage());
  put(small, std::vector<uint16_t>{1, 2});
  put(small, int32_t{-3});
  const std::vector<uint8_t> payload = payloadOf(small);
  Reader reader(payload);
  std::vector<uint16_t> elements(500, 0xFFFF);
  get(reader, elements);
  EXPECT_EQ(elements, (std::vector<uint16_t>{1, 2}));
  int32_t number = 0;
  get(reader, number);
  EXPECT_EQ(number, -3);
  reader.finish();
}

TEST(Values, RecordsKeepEveryMember) {
  expectSame(roundTrip(sampleCpu()), sampleCpu());

  ECMOPEN open;
  open.lNetworkNumber = -1;
  open.lUnitType = UnitType::RUSB;
  open.lpszHostAddress = std::nullopt;
  open.lDsidPropertyBit = 99;
  const ECMOPEN absent = roundTrip(open);
  EXPECT_EQ(absent.lNetworkNumber, -1);
  EXPECT_EQ(absent.lUnitType, UnitType::RUSB);
  EXPECT_EQ(absent.lpszHostAddress, std::nullopt);
  EXPECT_EQ(absent.lDsidPropertyBit, 99);
  EXPECT_EQ(absent.lTimeOut, 2000);
  // A short address stays short: Open must see what the caller gave.
  open.lpszHostAddress = std::vector<uint8_t>{10, 0};
  EXPECT_EQ(roundTrip(open).lpszHostAddress, open.lpszHostAddress);

  SYSTEMINFORMATION request;
  request.systemInformationNo = 0x335;
  request.optionData = {1, 2, 3, 0xFFFF};
  const SYSTEMINFORMATION read = roundTrip(request);
  EXPECT_EQ(read.systemInformationNo, 0x335);
  EXPECT_EQ(read.readSize, 0xFFFF);
  EXPECT_EQ(read.optionData, request.optionData);
}

std::vector<uint8_t> sampleMessage() {
  Writer writer(4);
  put(writer, int32_t{-3});
  put(writer, sampleCpu());
  put(writer, std::vector<uint16_t>{1, 2, 3});
  put(writer, OptString{u"x"});
  return payloadOf(writer);
}

void readSample(std::span<const uint8_t> payload) {
  Reader reader(payload);
  int32_t number = 0;
  CPUINFO cpu;
  std::vector<uint16_t> words;
  OptString text;
  get(reader, number);
  get(reader, cpu);
  get(reader, words);
  get(reader, text);
  reader.finish();
}

TEST(Reader, RefusesEveryCutOfAMessageAndAnythingAfterIt) {
  const std::vector<uint8_t> message = sampleMessage();
  ASSERT_NO_THROW(readSample(message));
  for (std::size_t length = 0; length < message.size(); ++length) {
    EXPECT_THROW(readSample(std::span(message).first(length)), ProtocolError) << length;
  }
  std::vector<uint8_t> padded = message;
  padded.push_back(0xC0);
  EXPECT_THROW(readSample(padded), ProtocolError);
}

TEST(Reader, RefusesValuesOfTheWrongShape) {
  struct Case {
    const char* what;
    uint32_t fields;
    std::function<void(Writer&)> write;
    std::function<void(Reader&)> read;
  };
  const std::vector<Case> cases{
      {"an int32 out of range", 1, [](Writer& w) { w.integer(int64_t{1} << 31); },
       [](Reader& r) {
         int32_t v;
         get(r, v);
       }},
      {"nil for a signed integer", 1, [](Writer& w) { w.nil(); },
       [](Reader& r) {
         int32_t v = 0;
         get(r, v);
       }},
      {"false for a signed integer", 1, [](Writer& w) { w.boolean(false); },
       [](Reader& r) {
         int64_t v = 0;
         get(r, v);
       }},
      {"a text for a signed integer", 1, [](Writer& w) { w.utf8(""); },
       [](Reader& r) {
         int16_t v = 0;
         get(r, v);
       }},
      {"a negative unsigned", 1, [](Writer& w) { w.integer(-1); },
       [](Reader& r) {
         uint16_t v;
         get(r, v);
       }},
      {"a text of odd length", 1,
       [](Writer& w) {
         w.bytes(std::vector<uint8_t>{1, 2, 3});
       },
       [](Reader& r) {
         String v;
         get(r, v);
       }},
      {"a word array of odd length", 1, [](Writer& w) { w.bytes(std::vector<uint8_t>{1}); },
       [](Reader& r) {
         std::vector<uint16_t> v;
         get(r, v);
       }},
      {"nil for a text that must be present", 1, [](Writer& w) { w.nil(); },
       [](Reader& r) {
         String v;
         get(r, v);
       }},
      {"a record with a member too many", 1,
       [](Writer& w) {
         w.array(4);
         put(w, uint16_t{1});
         put(w, uint16_t{2});
         put(w, String(u"P"));
         w.integer(0);
       },
       [](Reader& r) {
         ProductNumInfo v;
         get(r, v);
       }},
      {"a fixed array of the wrong length", 1, [](Writer& w) { w.bytes(std::vector<uint8_t>{1}); },
       [](Reader& r) {
         std::array<uint8_t, 4> v;
         get(r, v);
       }},
      {"a value past the end", 0, [](Writer&) {},
       [](Reader& r) {
         bool v;
         get(r, v);
       }},
  };
  for (const Case& c : cases) {
    Writer writer(c.fields);
    c.write(writer);
    const std::vector<uint8_t> payload = payloadOf(writer);
    EXPECT_THROW(
        {
          Reader reader(payload);
          c.read(reader);
        },
        ProtocolError)
        << c.what;
  }
}

TEST(Reader, RefusesCountsBeyondTheLimitsBeforeReadingOn) {
  // An array that claims more elements than any list may hold, in a message of a few bytes.
  const std::vector<uint8_t> hugeArray{0x91, 0xDD, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_THROW(Reader{hugeArray}, ProtocolError);
  // A map, which no message holds.
  const std::vector<uint8_t> map{0x91, 0x81, 0x00, 0x00};
  EXPECT_THROW(Reader{map}, ProtocolError);
  // A top-level value that is no array.
  const std::vector<uint8_t> number{0x05};
  EXPECT_THROW(Reader{number}, ProtocolError);
  // Extensions, which no message holds, of the largest sizes their headers can give: on a
  // 32-bit host the first is one the parser cannot even count.
  for (const std::vector<uint8_t>& extension :
       {std::vector<uint8_t>{0x91, 0xC9, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
        std::vector<uint8_t>{0x91, 0xC8, 0xFF, 0xFF, 0x00},
        std::vector<uint8_t>{0x91, 0xD4, 0x00, 0x00}}) {
    EXPECT_THROW(Reader{extension}, ProtocolError);
  }

  const auto prefix = [](uint32_t length) {
    return std::array<uint8_t, kLengthBytes>{
        static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8U),
        static_cast<uint8_t>(length >> 16U), static_cast<uint8_t>(length >> 24U)};
  };
  EXPECT_EQ(payloadLength(prefix(kMaxMessageBytes)), kMaxMessageBytes);
  EXPECT_THROW(payloadLength(prefix(kMaxMessageBytes + 1)), ProtocolError);
  EXPECT_THROW(payloadLength(prefix(0)), ProtocolError);
}

// A client's message may hold 1,024 values plus one per 4 bytes in all its arrays: an array16 of
// N one-byte integers is 3 + N bytes, so 1,366 values fit (1,024 + 1,369 / 4) and 1,367 do not;
// nested arrays count together, however each stays within its own limit.
TEST(Reader, BoundsAClientMessagesValuesByItsSize) {
  const auto integers = [](std::size_t count) {
    std::vector<uint8_t> payload{0xDC, static_cast<uint8_t>(count >> 8U),
                                 static_cast<uint8_t>(count)};
    payload.resize(payload.size() + count, 0x01);
    return payload;
  };
  for (const std::size_t count : {std::size_t{1366}, std::size_t{1367}}) {
    const std::vector<uint8_t> payload = integers(count);
    const std::size_t allowed = clientValuesAllowed(payload.size());
    if (count == 1366) {
      EXPECT_EQ(Reader(payload, allowed).remaining(), 1366U);
    } else {
      EXPECT_THROW(Reader(payload, allowed), ProtocolError) << count;
    }
    // A reader without the bound (the client's, of the agent's answers) takes both.
    EXPECT_EQ(Reader(payload).remaining(), count);
  }
  // Four arrays of 1,000 integers in one: 4,004 values in 4,017 bytes, beyond 1,024 + 1,004.
  std::vector<uint8_t> nested{0x94};
  for (int i = 0; i < 4; ++i) {
    const std::vector<uint8_t> inner = integers(1000);
    nested.insert(nested.end(), inner.begin(), inner.end());
  }
  EXPECT_THROW(Reader(nested, clientValuesAllowed(nested.size())), ProtocolError);
  // Deeper than 8 arrays.
  std::vector<uint8_t> deep(9, 0x91);
  deep.push_back(0x00);
  EXPECT_THROW(Reader{deep}, ProtocolError);
  deep.erase(deep.begin());
  EXPECT_NO_THROW(Reader{deep});
}

TEST(Writer, RefusesAMessageBeyondTheLimit) {
  Writer writer(2);
  static_cast<void>(writer.binary(kMaxMessageBytes - 16));
  EXPECT_THROW(writer.binary(32), ProtocolError);
}

// An element array that is not needed afterwards is sent from its own storage from 65,536 bytes
// on: the message is the same bytes as when it is copied, with its values before and after it.
TEST(Writer, SendsLargeArraysFromTheirOwnStorageAsTheSameBytes) {
  struct Case {
    std::size_t bytes;
    bool held;
  };
  for (const Case c : {Case{65535, false}, Case{65536, true}, Case{200000, true}}) {
    std::vector<uint8_t> elements(c.bytes);
    for (std::size_t i = 0; i < elements.size(); ++i) elements[i] = static_cast<uint8_t>(i * 31U);
    std::vector<uint64_t> quads(c.bytes / 8);
    for (std::size_t i = 0; i < quads.size(); ++i) quads[i] = 0x0102030405060708ULL * i;
    Writer copied(5);
    put(copied, int32_t{-7});
    put(copied, elements);
    put(copied, String(u"between"));
    put(copied, quads);
    put(copied, uint8_t{9});
    const std::vector<uint8_t> expected = payloadOf(copied);

    Writer kept(5);
    put(kept, int32_t{-7});
    put(kept, std::vector<uint8_t>(elements));
    put(kept, String(u"between"));
    put(kept, std::vector<uint64_t>(quads));
    put(kept, uint8_t{9});
    const Outgoing outgoing = kept.finishOutgoing();
    EXPECT_EQ(!outgoing.onePiece(), c.held) << c.bytes;
    const MessageBytes whole = outgoing.joined();
    EXPECT_EQ(whole.size(), outgoing.size());
    EXPECT_EQ(payloadLength(std::span(whole).first<kLengthBytes>()), expected.size()) << c.bytes;
    EXPECT_TRUE(
        std::equal(whole.begin() + kLengthBytes, whole.end(), expected.begin(), expected.end()))
        << c.bytes;
    // finish() copies what is held into the message.
    const std::vector<uint8_t> flattened = payloadOf(kept);
    EXPECT_EQ(flattened, expected) << c.bytes;
  }
}

TEST(Writer, CountsHeldArraysAgainstTheLimit) {
  Writer writer(2);
  put(writer, std::vector<uint8_t>(kMaxMessageBytes - 16));
  EXPECT_FALSE(writer.finishOutgoing().onePiece());
  EXPECT_THROW(writer.binary(32), ProtocolError);
  EXPECT_THROW(put(writer, std::vector<uint8_t>(65536)), ProtocolError);
}

TEST(Handshake, CarriesTheVersionAndTheRefusal) {
  Writer hello(kHelloFields);
  writeHello(hello, {kProtocolVersion + 1});
  const std::vector<uint8_t> helloPayload = payloadOf(hello);
  Reader helloReader(helloPayload);
  EXPECT_EQ(readHello(helloReader).version, kProtocolVersion + 1);

  Writer welcome(kWelcomeFields);
  writeWelcome(welcome, {kProtocolVersion, false, "version 2 is not spoken here"});
  const std::vector<uint8_t> welcomePayload = payloadOf(welcome);
  Reader welcomeReader(welcomePayload);
  const Welcome read = readWelcome(welcomeReader);
  EXPECT_FALSE(read.accepted);
  EXPECT_EQ(read.reason, "version 2 is not spoken here");

  Writer stranger(2);
  stranger.utf8("some other program");
  stranger.unsignedInteger(1);
  const std::vector<uint8_t> strangerPayload = payloadOf(stranger);
  Reader strangerReader(strangerPayload);
  EXPECT_THROW(readHello(strangerReader), ProtocolError);
}

// An exception of a foreign type, which the library never raises.
struct Foreign : std::exception {
  const char* what() const noexcept override { return "foreign"; }
};

// Every kind, also those that nothing behind the agent raises (a disposed object, a logic or
// runtime error, a foreign or unknown exception): the agent's side names it by its wire number,
// with its message, and the client's side raises exactly that type again.
TEST(Errors, EveryKindCrossesAsItsNumberAndComesBackAsItsType) {
  struct Case {
    std::function<void()> raiseOriginal;
    unsigned wire;
    std::string message;
    std::type_index raisedAgain;
  };
  const std::vector<Case> cases = {
      {[] { throw ObjectReleasedError("released"); }, 1, "released", typeid(ObjectReleasedError)},
      {[] { throw NullReferenceError("null"); }, 2, "null", typeid(NullReferenceError)},
      {[] { throw std::out_of_range("range"); }, 3, "range", typeid(std::out_of_range)},
      {[] { throw std::invalid_argument("argument"); }, 4, "argument",
       typeid(std::invalid_argument)},
      {[] { throw std::length_error("length"); }, 5, "length", typeid(std::length_error)},
      {[] { throw AllocationError("allocation"); }, 6, "allocation", typeid(AllocationError)},
      {[] { throw std::bad_alloc(); }, 7, std::bad_alloc().what(), typeid(std::bad_alloc)},
      {[] { throw std::domain_error("logic"); }, 8, "logic", typeid(std::logic_error)},
      {[] { throw std::logic_error("logic"); }, 8, "logic", typeid(std::logic_error)},
      {[] { throw std::overflow_error("runtime"); }, 9, "runtime", typeid(std::runtime_error)},
      {[] { throw Foreign(); }, 10, "foreign", typeid(std::runtime_error)},
      {[] { throw 7; }, 10, "an exception of an unknown type", typeid(std::runtime_error)},
  };
  for (const Case& c : cases) {
    CaughtError caught{};
    try {
      c.raiseOriginal();
    } catch (...) {
      caught = classifyCurrentException();
    }
    EXPECT_EQ(static_cast<unsigned>(caught.kind), c.wire) << c.message;
    EXPECT_EQ(caught.message, c.message);
    try {
      raise(caught.kind, caught.message);
    } catch (const std::exception& again) {
      EXPECT_EQ(std::type_index(typeid(again)), c.raisedAgain) << c.message;
      if (c.wire != 7) {
        EXPECT_EQ(std::string(again.what()), c.message);
      }
    }
  }
  EXPECT_EQ(kLastErrorKind, 10);
}

}  // namespace
}  // namespace Morvane::protocol
