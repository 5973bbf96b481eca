// The SLMP service over real loopback sockets, in both codings over TCP and UDP: every supported
// command against the plant's own view of the same memory, and every error end code.
#include <gtest/gtest.h>
#include <morvane/sim/plant.h>
#include <morvane/sim/slmp.h>
#include <morvane/slmp/service.h>

#include <thread>

#include "slmp_client.h"

namespace Morvane::slmp::testing {
namespace {

using sim::DeviceCode;

// The data of a request in one coding, built field by field.
class Data {
 public:
  explicit Data(bool ascii) : ascii_(ascii) {}
  Data& u8(uint8_t v) { return field(Bytes{v}, hex(v, 2)); }
  Data& u16(uint16_t v) {
    Bytes b;
    putU16(b, v);
    return field(b, hex(v, 4));
  }
  Data& u32(uint32_t v) {
    Bytes b;
    putU16(b, static_cast<uint16_t>(v));
    putU16(b, static_cast<uint16_t>(v >> 16));
    return field(b, hex(v, 8));
  }
  // A device by its binary code and its ASCII symbol; `decimal` for a decimal device number.
  Data& device(DeviceCode code, uint32_t start) {
    const bool decimal = sim::deviceInfo(code).radix == 10;
    std::string number = decimal ? std::to_string(start) : hex(start, 6);
    number.insert(0, 6 - number.size(), '0');
    return field(Bytes{static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8),
                       static_cast<uint8_t>(start >> 16), sim::slmp::deviceCode(code)},
                 sim::slmp::deviceSymbol(code) + number);
  }
  // Points: two to a byte, high four bits first; one character each.
  Data& points(const std::vector<int>& values) {
    Bytes b((values.size() + 1) / 2);
    std::string t;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i] != 0) b[i / 2] = static_cast<uint8_t>(b[i / 2] | (i % 2 == 0 ? 0x10 : 0x01));
      t += values[i] != 0 ? '1' : '0';
    }
    return field(b, t);
  }
  Data& raw(const std::string& t) { return field(Bytes(t.begin(), t.end()), t); }

  Bytes frame(uint16_t command, uint16_t subcommand, uint16_t timer = 16) const {
    return ascii_ ? asciiFrame(command, subcommand, text_, timer)
                  : binaryFrame(command, subcommand, bytes_, timer);
  }

 private:
  Data& field(const Bytes& b, const std::string& t) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    text_ += t;
    return *this;
  }
  bool ascii_;
  Bytes bytes_;
  std::string text_;
};

// An answer's end code and data, in either coding (3E frames).
struct Answer {
  uint16_t endCode = 0xFFFF;
  Bytes data;  // binary: the bytes; ASCII: the characters
};

Answer parse(const Bytes& frame, bool ascii) {
  Answer answer;
  if (ascii) {
    answer.endCode = static_cast<uint16_t>(std::stoul(text(frame).substr(18, 4), nullptr, 16));
    answer.data.assign(frame.begin() + 22, frame.end());
  } else {
    answer.endCode = static_cast<uint16_t>(frame[9] | frame[10] << 8);
    answer.data.assign(frame.begin() + 11, frame.end());
  }
  return answer;
}

// Words of an answer: two bytes each, or four hexadecimal digits each.
std::vector<uint32_t> numbers(const Answer& answer, bool ascii, std::size_t bytesEach = 2) {
  std::vector<uint32_t> values;
  const std::size_t step = ascii ? 2 * bytesEach : bytesEach;
  for (std::size_t at = 0; at + step <= answer.data.size(); at += step) {
    if (ascii) {
      values.push_back(static_cast<uint32_t>(
          std::stoul(std::string(answer.data.begin() + static_cast<long>(at),
                                 answer.data.begin() + static_cast<long>(at + step)),
                     nullptr, 16)));
    } else {
      uint32_t v = 0;
      for (std::size_t i = 0; i < bytesEach; ++i) v |= uint32_t{answer.data[at + i]} << (8 * i);
      values.push_back(v);
    }
  }
  return values;
}

struct Mode {
  Transport transport;
  bool ascii;
};

std::string nameOf(const Mode& mode) {
  return std::string(mode.transport == Transport::Tcp ? "Tcp" : "Udp") +
         (mode.ascii ? "Ascii" : "Binary");
}

// gtest prints a parameter it cannot name as its bytes, padding and all.
void PrintTo(const Mode& mode, std::ostream* out) { *out << nameOf(mode); }

class SlmpService : public ::testing::TestWithParam<Mode> {
 protected:
  SlmpService()
      : plant(sim::Plant::makeDefault()),
        service(plant, ServiceSettings{"127.0.0.1", 0, 0, {}, [](const std::string&) {}}),
        client(GetParam().transport, service.port()) {}

  bool ascii() const { return GetParam().ascii; }
  Data data() const { return Data(ascii()); }
  Answer ask(const Bytes& frame) {
    const auto answer = client.exchange(frame);
    EXPECT_TRUE(answer.has_value());
    return answer ? parse(*answer, ascii()) : Answer{};
  }
  // Words of a word device, or points of a bit device sixteen to an element.
  std::vector<uint16_t> memory(const char* device, uint32_t count) const {
    const auto kind = sim::deviceInfo(sim::parseDeviceName(device).address.code).kind;
    std::vector<uint16_t> words(sim::elementsFor(kind, count));
    EXPECT_EQ(plant->readBlock(0, device, count, words), 0);
    return words;
  }

  std::shared_ptr<sim::Plant> plant;
  Service service;
  Client client;
};

namespace command = sim::slmp::command;
constexpr uint16_t words = 0;
constexpr uint16_t bits = 1;

TEST_P(SlmpService, BatchWordsReadAndWriteTheSameMemory) {
  ASSERT_EQ(plant->writeBlock(0, "D300", 2, std::vector<uint16_t>{0x1234, 0xBEEF}), 0);
  const Answer read =
      ask(data().device(DeviceCode::D, 300).u16(2).frame(command::batchRead, words));
  EXPECT_EQ(read.endCode, 0);
  EXPECT_EQ(numbers(read, ascii()), (std::vector<uint32_t>{0x1234, 0xBEEF}));

  const Answer write = ask(data()
                               .device(DeviceCode::W, 0x1A)
                               .u16(2)
                               .u16(7)
                               .u16(0xFFFF)
                               .frame(command::batchWrite, words));
  EXPECT_EQ(write.endCode, 0);
  EXPECT_TRUE(write.data.empty());
  EXPECT_EQ(memory("W1A", 2), (std::vector<uint16_t>{7, 0xFFFF}));
}

TEST_P(SlmpService, BatchBitsReadAndWriteThePoints) {
  const Answer write = ask(
      data().device(DeviceCode::M, 101).u16(3).points({1, 0, 1}).frame(command::batchWrite, bits));
  EXPECT_EQ(write.endCode, 0);
  EXPECT_EQ(memory("M100", 16), (std::vector<uint16_t>{0b1010}));

  ASSERT_EQ(plant->writeBlock(0, "X20", 16, std::vector<uint16_t>{0b110}), 0);
  const Answer read =
      ask(data().device(DeviceCode::X, 0x20).u16(3).frame(command::batchRead, bits));
  EXPECT_EQ(read.endCode, 0);
  EXPECT_EQ(read.data, (ascii() ? Bytes{'0', '1', '1'} : Bytes{0x01, 0x10}));
}

TEST_P(SlmpService, RandomWordsReadAndWriteScatteredDevices) {
  const Answer write = ask(data()
                               .u8(2)
                               .u8(1)
                               .device(DeviceCode::D, 10)
                               .u16(0x0A0A)
                               .device(DeviceCode::M, 16)
                               .u16(0x8001)
                               .device(DeviceCode::D, 20)
                               .u32(0x12345678)
                               .frame(command::randomWrite, words));
  EXPECT_EQ(write.endCode, 0);
  EXPECT_EQ(memory("D10", 1), (std::vector<uint16_t>{0x0A0A}));
  EXPECT_EQ(memory("M16", 16), (std::vector<uint16_t>{0x8001}));
  EXPECT_EQ(memory("D20", 2), (std::vector<uint16_t>{0x5678, 0x1234}));

  const Answer read = ask(data()
                              .u8(1)
                              .u8(1)
                              .device(DeviceCode::D, 10)
                              .device(DeviceCode::D, 20)
                              .frame(command::randomRead, words));
  EXPECT_EQ(read.endCode, 0);
  const std::size_t half = read.data.size() / 3;  // one word, then one double word
  Answer wordPart{0, Bytes(read.data.begin(), read.data.begin() + static_cast<long>(half))};
  Answer doublePart{0, Bytes(read.data.begin() + static_cast<long>(half), read.data.end())};
  EXPECT_EQ(numbers(wordPart, ascii()), (std::vector<uint32_t>{0x0A0A}));
  EXPECT_EQ(numbers(doublePart, ascii(), 4), (std::vector<uint32_t>{0x12345678}));

  const Answer bitWrite = ask(data()
                                  .u8(2)
                                  .device(DeviceCode::Y, 0x2F)
                                  .u8(1)
                                  .device(DeviceCode::M, 3)
                                  .u8(1)
                                  .frame(command::randomWrite, bits));
  EXPECT_EQ(bitWrite.endCode, 0);
  EXPECT_EQ(memory("Y20", 16), (std::vector<uint16_t>{0x8000}));
  EXPECT_EQ(memory("M0", 16)[0] & 0x8, 0x8);
}

TEST_P(SlmpService, ModelNameAndLoopback) {
  const Answer model = ask(data().frame(command::readModelName, 0));
  EXPECT_EQ(model.endCode, 0);
  EXPECT_EQ(text(Bytes(model.data.begin(), model.data.begin() + 16)), "R16SIMCPU       ");
  EXPECT_EQ(text(Bytes(model.data.begin() + 16, model.data.end())),
            (ascii() ? "1001" : std::string{0x01, 0x10}));

  const Answer loop = ask(data().u16(5).raw("HELLO").frame(command::loopback, 0));
  EXPECT_EQ(loop.endCode, 0);
  EXPECT_EQ(text(loop.data), (ascii() ? "0005HELLO" : std::string{5, 0} + "HELLO"));
}

// Each limit at the protocol's number and one past it, and every other error end code (each a
// literal, as the protocol documents it); none
// changes the memory.
TEST_P(SlmpService, EveryErrorHasItsEndCodeAndChangesNothing) {
  auto manyWords = [&](int n) {
    Data d = data().device(DeviceCode::D, 0).u16(static_cast<uint16_t>(n));
    for (int i = 0; i < n; ++i) d.u16(1);
    return d.frame(command::batchWrite, words);
  };
  auto manyPoints = [&](int n) {
    return data()
        .device(DeviceCode::M, 0)
        .u16(static_cast<uint16_t>(n))
        .points(std::vector<int>(static_cast<std::size_t>(n), 1))
        .frame(command::batchWrite, bits);
  };
  auto randomReads = [&](int n) {
    Data d = data().u8(static_cast<uint8_t>(n)).u8(0);
    for (int i = 0; i < n; ++i) d.device(DeviceCode::D, static_cast<uint32_t>(i));
    return d.frame(command::randomRead, words);
  };
  auto randomWrites = [&](int n) {
    Data d = data().u8(static_cast<uint8_t>(n)).u8(0);
    for (int i = 0; i < n; ++i) d.device(DeviceCode::D, static_cast<uint32_t>(i)).u16(1);
    return d.frame(command::randomWrite, words);
  };
  auto randomBits = [&](int n) {
    Data d = data().u8(static_cast<uint8_t>(n));
    for (int i = 0; i < n; ++i) d.device(DeviceCode::M, static_cast<uint32_t>(i)).u8(1);
    return d.frame(command::randomWrite, bits);
  };
  struct Case {
    const char* what;
    Bytes frame;
    uint16_t endCode;
    bool writes;  // a write that succeeds (the limit itself)
  };
  const uint16_t tooManyInAscii = ascii() ? 0xC051 : 0;
  const std::vector<Case> cases{
      {"960 words", manyWords(960), 0, true},
      {"961 words", manyWords(961), 0xC051, false},
      // Bit units: 7168 points in the binary coding, 3584 in ASCII (a character a point).
      {"7168 points", manyPoints(7168), tooManyInAscii, !ascii()},
      {"7169 points", manyPoints(7169), 0xC051, false},
      {"3584 points", manyPoints(3584), 0, true},
      {"3585 points", manyPoints(3585), tooManyInAscii, !ascii()},
      {"3585 points read",
       data().device(DeviceCode::M, 0).u16(3585).frame(command::batchRead, bits), tooManyInAscii,
       false},
      {"192 random reads", randomReads(192), 0, false},
      {"193 random reads", randomReads(193), 0xC051, false},
      {"160 random words", randomWrites(160), 0, true},
      {"161 random words", randomWrites(161), 0xC051, false},
      {"188 random points", randomBits(188), 0, true},
      {"189 random points", randomBits(189), 0xC051, false},
      {"no points", data().device(DeviceCode::D, 0).u16(0).frame(command::batchRead, words), 0xC051,
       false},
      {"remote RUN", data().u16(1).u16(0).frame(0x1001, 0), 0xC059, false},
      {"remote STOP", data().u16(1).frame(0x1002, 0), 0xC059, false},
      {"unknown command", data().frame(0x0402, 0), 0xC059, false},
      {"unknown subcommand",
       data().device(DeviceCode::D, 0).u16(1).frame(command::batchRead, 0x0002), 0xC059, false},
      {"bit units on a word device",
       data().device(DeviceCode::D, 0).u16(1).frame(command::batchRead, bits), 0xC05C, false},
      {"past the device",
       data().device(DeviceCode::D, 18431).u16(2).u16(1).u16(1).frame(command::batchWrite, words),
       0xC056, false},
      {"random write past the device",
       data()
           .u8(2)
           .u8(0)
           .device(DeviceCode::D, 0)
           .u16(9)
           .device(DeviceCode::D, 18432)
           .u16(9)
           .frame(command::randomWrite, words),
       0xC056, false},
      {"data shorter than its count",
       data().device(DeviceCode::D, 0).u16(2).u16(1).frame(command::batchWrite, words), 0xC061,
       false},
      {"data after the request",
       data().device(DeviceCode::D, 0).u16(1).u16(5).frame(command::batchRead, words), 0xC061,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = plant->memoryToJson();
    const Answer answer = ask(c.frame);
    EXPECT_EQ(answer.endCode, c.endCode);
    if (c.endCode != 0) {
      EXPECT_EQ(plant->memoryToJson(), before);
      // The error information: destination 00 FF 03FF 00, then command and subcommand.
      EXPECT_EQ(answer.data.size(), ascii() ? 18U : 9U);
    }
    if (c.writes) {
      EXPECT_NE(plant->memoryToJson(), before);
      plant->loadMemory(R"({"iqr": {}})", "reset");
    }
  }
}

TEST_P(SlmpService, UnknownDeviceCodeAndDestination) {
  const Bytes unknown = ascii() ? asciiFrame(command::batchRead, words, "Q*0000000001")
                                : binaryFrame(command::batchRead, words, {0, 0, 0, 0x01, 1, 0});
  EXPECT_EQ(ask(unknown).endCode, 0xC05C);
  const Bytes otherStation =
      ascii() ? Bytes{} : binaryFrame(command::readModelName, 0, {}, 16, std::nullopt, 3);
  if (!ascii()) {
    EXPECT_EQ(ask(otherStation).endCode, 0xC05F);
  }
  if (ascii()) {
    EXPECT_EQ(ask(asciiFrame(command::batchRead, words, "D*00000G0001")).endCode, 0xC050);
  }
}

// The plant's call delay makes every answer late; a monitoring timer shorter than the delay
// gets none, a longer one or 0 (wait as long as it takes) gets it after the delay.
TEST_P(SlmpService, MonitoringTimerLimitsTheWaitForALateAnswer) {
  plant->setCallDelay(std::chrono::milliseconds(300));
  client.send(data().frame(command::readModelName, 0, 1));  // 250 ms
  EXPECT_FALSE(client.receive(std::chrono::milliseconds(800)).has_value());
  for (const uint16_t timer : {uint16_t{2}, uint16_t{0}}) {
    const auto start = std::chrono::steady_clock::now();
    const auto answer = client.exchange(data().frame(command::readModelName, 0, timer));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(parse(*answer, ascii()).endCode, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  }
}

TEST_P(SlmpService, FourEFramesCarryTheirSerialNumber) {
  const Bytes request = ascii() ? asciiFrame(command::readModelName, 0, "", 16, 0x1234)
                                : binaryFrame(command::readModelName, 0, {}, 16, 0x1234);
  const auto answer = client.exchange(request);
  ASSERT_TRUE(answer.has_value());
  if (ascii()) {
    EXPECT_EQ(text(*answer).substr(0, 12), "D40012340000");
    EXPECT_EQ(text(*answer).substr(26, 4), "0000");
  } else {
    EXPECT_EQ(Bytes(answer->begin(), answer->begin() + 6), (Bytes{0xD4, 0x00, 0x34, 0x12, 0, 0}));
    EXPECT_EQ(Bytes(answer->begin() + 13, answer->begin() + 15), (Bytes{0, 0}));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SlmpService,
                         ::testing::Values(Mode{Transport::Tcp, false}, Mode{Transport::Tcp, true},
                                           Mode{Transport::Udp, false}, Mode{Transport::Udp, true}),
                         [](const auto& mode) { return nameOf(mode.param); });

}  // namespace
}  // namespace Morvane::slmp::testing
