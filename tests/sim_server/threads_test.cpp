// One plant served to several threads at once: writers fill a block with one value, readers of
// both classes and the random read check that they never see half of one write.
#include <atomic>
#include <thread>

#include "sim_server/plant_test.h"

namespace Morvane::simtest {
namespace {

constexpr uint32_t kWords = 64;
constexpr int kRounds = 150;

class Threads : public PlantTest {};

// Every thread has its own apartment and its own objects, over the one registered server.
template <class Work>
std::thread onItsOwn(Work work) {
  return std::thread([work]() {
    const ComApartment apartment;
    work();
  });
}

TEST_F(Threads, ReadersNeverSeeHalfABlockThatWritersWrite) {
  const sim::CpuDescription& cpu = cpuOf(sim::Series::IQR);
  std::atomic<int> halfBlocks{0};
  std::atomic<int> failedCalls{0};
  const auto count = [&failedCalls](int32_t result) {
    if (result != 0) ++failedCalls;
    return result == 0;
  };
  const auto allEqual = [](const auto& values) {
    for (const auto& value : values) {
      if (value != values.front()) return false;
    }
    return true;
  };

  std::vector<std::thread> threads;
  for (uint64_t writer = 1; writer <= 2; ++writer) {
    threads.push_back(onItsOwn([&, writer]() {
      auto communication = openTo(MRVCommunicationW::CreateCommunicationW, cpu);
      auto block = attachedTo(MRVDeviceBlockW::CreateDeviceBlockW, *communication);
      for (uint64_t round = 0; round < kRounds; ++round) {
        count(block->WriteDirect(u"D1000", std::vector<uint64_t>(kWords, writer << 12 | round),
                                 false));
      }
    }));
  }
  threads.push_back(onItsOwn([&]() {
    auto communication = openTo(MRVCommunication::CreateCommunication, cpu);
    auto block = attachedTo(MRVDeviceBlock::CreateDeviceBlock, *communication);
    std::vector<uint32_t> values;
    for (int round = 0; round < kRounds; ++round) {
      if (count(block->ReadDirect(kWords, u"D1000", values)) && !allEqual(values)) ++halfBlocks;
    }
  }));
  threads.push_back(onItsOwn([&]() {
    auto communication = openTo(MRVCommunicationW::CreateCommunicationW, cpu);
    auto random = attachedTo(MRVDeviceRandomW::CreateDeviceRandomW, *communication);
    std::vector<uint16_t> values;
    for (int round = 0; round < kRounds; ++round) {
      if (count(random->ReadWordDirect({u"D1000", u"D1031", u"D1063"}, ErrCheckFlag::SET_ERR,
                                       values)) &&
          !allEqual(values)) {
        ++halfBlocks;
      }
    }
  }));
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failedCalls, 0);
  EXPECT_EQ(halfBlocks, 0);
}

}  // namespace
}  // namespace Morvane::simtest
