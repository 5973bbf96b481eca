// The SLMP responder: the forms it answers, on the same memory as block access, and the end
// codes of everything else.
#include <morvane/sim/slmp.h>

#include "plant_fixture.h"

namespace Morvane::sim {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes request(uint16_t command, uint16_t subcommand, const Bytes& data) {
  Bytes bytes{static_cast<uint8_t>(command), static_cast<uint8_t>(command >> 8),
              static_cast<uint8_t>(subcommand), static_cast<uint8_t>(subcommand >> 8)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// start (24 bits), device code, count
Bytes batch(uint32_t start, DeviceCode device, uint16_t count) {
  return {static_cast<uint8_t>(start),       static_cast<uint8_t>(start >> 8),
          static_cast<uint8_t>(start >> 16), slmp::deviceCode(device),
          static_cast<uint8_t>(count),       static_cast<uint8_t>(count >> 8)};
}

class Slmp : public PlantTest {
 protected:
  Bytes ask(const Bytes& bytes, int32_t io = 0x3FF) {
    const SlmpAnswer answer = plant->slmp(iqr, 0, 255, io, bytes);
    EXPECT_EQ(answer.result, 0);
    return answer.answer;
  }
};

TEST_F(Slmp, LoopbackEchoesItsData) {
  EXPECT_EQ(ask(request(slmp::command::loopback, 0, {3, 0, 'A', 'B', 'C'})),
            (Bytes{0, 0, 3, 0, 'A', 'B', 'C'}));
}

TEST_F(Slmp, ModelNameOfTheCpuAndOfAUnit) {
  Bytes cpu{0, 0};
  for (const char c : std::string("R16SIMCPU       ")) cpu.push_back(static_cast<uint8_t>(c));
  cpu.insert(cpu.end(), {0x01, 0x10});
  EXPECT_EQ(ask(request(slmp::command::readModelName, 0, {})), cpu);
  const Bytes unit = ask(request(slmp::command::readModelName, 0, {}), 0x0040);
  EXPECT_EQ(std::string(unit.begin() + 2, unit.begin() + 18), "RJ71EN71 E+CCIEF");
}

TEST_F(Slmp, BatchCommandsShareMemoryWithBlockAccess) {
  ASSERT_EQ(plant->writeBlock(iqr, "D300", 2, std::vector<uint16_t>{0x1234, 0xBEEF}), 0);
  EXPECT_EQ(ask(request(slmp::command::batchReadWords, 0, batch(300, DeviceCode::D, 2))),
            (Bytes{0, 0, 0x34, 0x12, 0xEF, 0xBE}));

  Bytes write = batch(0x20, DeviceCode::M, 1);
  write.insert(write.end(), {0x01, 0x80});
  EXPECT_EQ(ask(request(slmp::command::batchWriteWords, 0, write)), (Bytes{0, 0}));
  EXPECT_EQ(read("M32", 16), (std::vector<uint16_t>{0x8001}));
}

TEST_F(Slmp, EverythingElseEndsWithAnErrorCode) {
  struct Case {
    Bytes request;
    uint16_t endCode;
  };
  const Bytes words = batch(0, DeviceCode::D, 1);
  for (const Case& c :
       {Case{request(0x0402, 0, {}), slmp::endCode::unsupported},
        Case{request(slmp::command::batchReadWords, 2, words), slmp::endCode::unsupported},
        Case{{0x19, 0x06, 0x00}, slmp::endCode::wrongLength},
        Case{request(slmp::command::loopback, 0, {5, 0, 1}), slmp::endCode::wrongLength},
        Case{request(slmp::command::readModelName, 0, {1}), slmp::endCode::wrongLength},
        Case{request(slmp::command::batchReadWords, 0, {0, 0, 0, 0x01, 1, 0}),
             slmp::endCode::unknownDevice},
        Case{request(slmp::command::batchReadWords, 0, batch(18431, DeviceCode::D, 2)),
             slmp::endCode::outOfRange},
        Case{request(slmp::command::batchReadWords, 0, batch(0, DeviceCode::D, 0)),
             slmp::endCode::tooManyPoints},
        Case{request(slmp::command::batchWriteWords, 0, words), slmp::endCode::wrongLength}}) {
    const std::string before = plant->memoryToJson();
    EXPECT_EQ(ask(c.request),
              (Bytes{static_cast<uint8_t>(c.endCode), static_cast<uint8_t>(c.endCode >> 8)}));
    EXPECT_EQ(plant->memoryToJson(), before);
  }
}

TEST_F(Slmp, NoUnitAtTheAddressIsAResultCode) {
  const Bytes loop = request(slmp::command::loopback, 0, {0, 0});
  for (const auto& [network, station, io] :
       {std::tuple{0, 255, 0x0100}, std::tuple{1, 255, 0x3FF}, std::tuple{0, 3, 0x3FF}}) {
    EXPECT_EQ(plant->slmp(iqr, network, station, io, loop).result, result::noUnitAtAddress);
  }
}

}  // namespace
}  // namespace Morvane::sim
