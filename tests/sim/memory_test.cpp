// Device memory through the plant: block round trips of word and bit devices, how points lie in
// elements, refusals that change nothing, the random read, and blocks that stay whole while
// other threads write.
#include <morvane/sim/plant.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "plant_fixture.h"

namespace Morvane::sim {
namespace {

using Memory = PlantTest;

TEST_F(Memory, BlocksReadBackWhatWasWritten) {
  struct Case {
    const char* device;
    uint32_t count;
    std::vector<uint16_t> elements;
  };
  for (const Case& c :
       {Case{"D500", 3, {1, 0xFFFF, 3}}, Case{"W1F0", 2, {0x1234, 0x8000}}, Case{"ZR65535", 1, {9}},
        Case{"SD0", 1, {77}}, Case{"M100", 32, {0xA5A5, 0x0001}}, Case{"X10", 16, {0x8001}},
        Case{"B0", 3, {0x0005}}, Case{"Y7", 20, {0xFFFF, 0x000F}}}) {
    ASSERT_EQ(plant->writeBlock(iqr, c.device, c.count, c.elements), 0) << c.device;
    EXPECT_EQ(read(c.device, c.count), c.elements) << c.device;
  }
}

TEST_F(Memory, PointsLieSixteenToAnElementFromTheStart) {
  ASSERT_EQ(plant->writeBlock(iqr, "M1003", 48, std::vector<uint16_t>{0x0001, 0x8000, 0, 0, 0}), 0);
  // Element k bit i is point 1003 + 16k + i; the write's zero tail is padding.
  EXPECT_EQ(read("M1003", 1), (std::vector<uint16_t>{1}));
  EXPECT_EQ(read("M1034", 1), (std::vector<uint16_t>{1}));
  EXPECT_EQ(read("M1000", 48), (std::vector<uint16_t>{0x0008, 0x0000, 0x0004}));
  // A count short of a whole element reads zero in the element's other bits.
  ASSERT_EQ(plant->writeBlock(iqr, "M200", 16, std::vector<uint16_t>{0xFFFF}), 0);
  EXPECT_EQ(read("M200", 5), (std::vector<uint16_t>{0x001F}));
}

// The server's elements are 32 or 64 bits wide: a write keeps each one's low 16 bits, a read
// widens; a block across pages, some never written, reads every cell in its place.
TEST_F(Memory, WideElementsAcrossPagesCarryTheLow16Bits) {
  const std::vector<uint16_t> before = read("ZR0", 4096);
  std::vector<uint64_t> written(2100);
  for (std::size_t i = 0; i < written.size(); ++i) written[i] = 0xFFFF'0000'0000'0000U | i;
  ASSERT_EQ(plant->writeBlock(iqr, "ZR1000", 2100, std::span<const uint64_t>(written)), 0);
  std::vector<uint32_t> words(4096, 0xEEEE'EEEEU);
  ASSERT_EQ(plant->readBlock(iqr, "ZR0", 4096, std::span<uint32_t>(words)), 0);
  for (std::size_t cell = 0; cell < words.size(); ++cell) {
    const bool inBlock = cell >= 1000 && cell < 3100;
    ASSERT_EQ(words[cell], inBlock ? cell - 1000 : before[cell]) << "ZR" << cell;
  }
  ASSERT_EQ(plant->writeBlock(iqr, "M0", 32,
                              std::span<const uint64_t>(std::vector<uint64_t>{
                                  0x0001'0000'0000'A5A5U, 0xFFFF'0000'0000'0001U})),
            0);
  std::vector<uint64_t> points(2, 0xEEEE);
  ASSERT_EQ(plant->readBlock(iqr, "M0", 32, std::span<uint64_t>(points)), 0);
  EXPECT_EQ(points, (std::vector<uint64_t>{0xA5A5, 0x0001}));
}

TEST_F(Memory, ReadFillsOnlyTheElementsTheCountNeeds) {
  std::vector<uint16_t> elements(4, 0xEEEE);
  ASSERT_EQ(plant->readBlock(iqr, "M0", 32, elements), 0);
  EXPECT_EQ(elements[2], 0xEEEE);
  EXPECT_EQ(elements[3], 0xEEEE);
}

TEST_F(Memory, RefusalsChangeNothing) {
  struct Case {
    const char* device;
    uint32_t count;
    std::size_t elements;
    int32_t result;
  };
  for (const Case& c :
       {Case{"Q0", 1, 1, result::unknownDevice}, Case{"D18431", 2, 2, result::outOfRange},
        Case{"D18432", 1, 1, result::outOfRange}, Case{"D0", 4294967295U, 1, result::outOfRange},
        Case{"X1FF0", 17, 2, result::outOfRange}, Case{"D0", 3, 2, result::invalidArgument},
        Case{"M0", 17, 1, result::invalidArgument}}) {
    const std::string before = plant->memoryToJson();
    std::vector<uint16_t> values(c.elements, 0x5A5A);
    EXPECT_EQ(plant->writeBlock(iqr, c.device, c.count, values), c.result) << c.device;
    EXPECT_EQ(plant->readBlock(iqr, c.device, c.count, values), c.result) << c.device;
    EXPECT_EQ(values, std::vector<uint16_t>(c.elements, 0x5A5A)) << c.device;
    EXPECT_EQ(plant->memoryToJson(), before) << c.device;
  }
  std::vector<uint16_t> one(1);
  EXPECT_EQ(plant->readBlock(99, "D0", 1, one), result::invalidArgument);
}

TEST_F(Memory, EachCpuHasItsOwnMemory) {
  const CpuIndex q = *plant->findCpu("q");
  ASSERT_EQ(plant->writeBlock(q, "D0", 1, std::vector<uint16_t>{500}), 0);
  EXPECT_EQ(read("D0", 1, q), (std::vector<uint16_t>{500}));
  EXPECT_EQ(read("D0", 1), (std::vector<uint16_t>{1}));
}

TEST_F(Memory, RandomReadGivesEachKindFromTheSameMemory) {
  ASSERT_EQ(plant->writeBlock(iqr, "D10", 4, std::vector<uint16_t>{0x1111, 0x2222, 0x3333, 0x4444}),
            0);
  ASSERT_EQ(plant->writeBlock(iqr, "M16", 32, std::vector<uint16_t>{0x00FF, 0x8000}), 0);
  RandomRequest request{{"M16", "M24", "SM400"}, {"D10", "M16"}, {"D10", "M16"}, {"D10"}};
  RandomValues values;
  ASSERT_EQ(plant->readRandom(iqr, request, values), 0);
  EXPECT_EQ(values.bits, (std::vector<uint16_t>{1, 0, 1}));
  EXPECT_EQ(values.words, (std::vector<uint16_t>{0x1111, 0x00FF}));
  EXPECT_EQ(values.dwords, (std::vector<uint32_t>{0x22221111, 0x800000FF}));
  EXPECT_EQ(values.qwords, (std::vector<uint64_t>{0x4444333322221111}));
}

TEST_F(Memory, RandomReadWithOneBadNameReadsNothing) {
  struct Case {
    RandomRequest request;
    int32_t result;
  };
  for (const Case& c : {Case{{{}, {"D0", "D?"}, {}, {}}, result::unknownDevice},
                        Case{{{"D0"}, {}, {}, {}}, result::notABitDevice},
                        Case{{{}, {}, {"D18431"}, {}}, result::outOfRange},
                        Case{{{}, {"D0"}, {}, {"M16381"}}, result::outOfRange}}) {
    RandomValues values;
    values.words = {7};
    EXPECT_EQ(plant->readRandom(iqr, c.request, values), c.result);
    EXPECT_EQ(values.words, (std::vector<uint16_t>{7}));
  }
}

// For a second, writers fill a block with one value each while readers check that they only
// ever see a block of one value. A time, not a count, bounds it: under valgrind the readers get
// the lock far less often.
TEST_F(Memory, ReadersNeverSeeHalfABlock) {
  constexpr uint32_t words = 256;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::atomic<int> torn{0};
  std::vector<std::thread> threads;
  for (uint16_t writer = 1; writer <= 2; ++writer) {
    threads.emplace_back([&, writer] {
      std::vector<uint16_t> block(words);
      for (uint16_t round = 0; std::chrono::steady_clock::now() < end; ++round) {
        std::fill(block.begin(), block.end(), static_cast<uint16_t>(writer * 1000 + round % 500));
        plant->writeBlock(iqr, "D1000", words, block);
        plant->writeBlock(iqr, "M4096", words * 16, block);
      }
    });
  }
  for (int reader = 0; reader < 4; ++reader) {
    threads.emplace_back([&] {
      std::vector<uint16_t> block(words);
      while (std::chrono::steady_clock::now() < end) {
        for (const char* device : {"D1000", "M4096"}) {
          const uint32_t count = device[0] == 'M' ? words * 16 : words;
          plant->readBlock(iqr, device, count, block);
          if (std::count(block.begin(), block.end(), block[0]) != words) ++torn;
        }
        RandomValues values;
        plant->readRandom(iqr, {{}, {}, {}, {"D1000"}}, values);
        const uint64_t q = values.qwords.at(0);
        if ((q & 0xFFFF) * 0x0001000100010001ULL != q) ++torn;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace Morvane::sim
