// The SLMP responder's point limit at its documented value and one past it: a batch of 960 words
// is read and written, 961 ends with 0xC051 and changes nothing; and a batch that ends at the
// last word of its device.
#include <gtest/gtest.h>

#include "morvane/sim/slmp.h"
#include "plant_fixture.h"

namespace Morvane::sim {
namespace {

using Bytes = std::vector<uint8_t>;

// command, subcommand 0, start (24 bits), device code, count; then `words` words of 0x0101.
Bytes batch(uint16_t command, uint32_t start, uint8_t device, uint16_t count, std::size_t words) {
  Bytes bytes{static_cast<uint8_t>(command),
              static_cast<uint8_t>(command >> 8),
              0,
              0,
              static_cast<uint8_t>(start),
              static_cast<uint8_t>(start >> 8),
              static_cast<uint8_t>(start >> 16),
              device,
              static_cast<uint8_t>(count),
              static_cast<uint8_t>(count >> 8)};
  bytes.insert(bytes.end(), 2 * words, 0x01);
  return bytes;
}

class SlmpLimits : public PlantTest {
 protected:
  Bytes ask(const Bytes& request) {
    const SlmpAnswer answer = plant->slmp(iqr, 0, 255, 0x3FF, request);
    EXPECT_EQ(answer.result, 0);
    return answer.answer;
  }
};

TEST_F(SlmpLimits, ABatchOf960WordsIsAnsweredAnd961IsRefused) {
  constexpr uint8_t kD = 0xA8;
  const Bytes read960 = ask(batch(0x0401, 0, kD, 960, 0));
  ASSERT_EQ(read960.size(), 2U + 2 * 960);
  EXPECT_EQ(read960[0], 0);
  EXPECT_EQ(read960[1], 0);
  EXPECT_EQ(ask(batch(0x0401, 0, kD, 961, 0)), (Bytes{0x51, 0xC0}));

  EXPECT_EQ(ask(batch(0x1401, 1000, kD, 960, 960)), (Bytes{0, 0}));
  EXPECT_EQ(read("D1959", 2), (std::vector<uint16_t>{0x0101, 0}));
  const std::string before = plant->memoryToJson();
  EXPECT_EQ(ask(batch(0x1401, 3000, kD, 961, 961)), (Bytes{0x51, 0xC0}));
  EXPECT_EQ(plant->memoryToJson(), before);

  // D has 18432 words: the last one is reached, one past it is 0xC056.
  EXPECT_EQ(ask(batch(0x0401, 18431, kD, 1, 0)).size(), 4U);
  EXPECT_EQ(ask(batch(0x0401, 18432, kD, 1, 0)), (Bytes{0x56, 0xC0}));
  EXPECT_EQ(ask(batch(0x0401, 17472, kD, 960, 0)).size(), 2U + 2 * 960);
  EXPECT_EQ(ask(batch(0x0401, 17473, kD, 960, 0)), (Bytes{0x56, 0xC0}));
}

}  // namespace
}  // namespace Morvane::sim
