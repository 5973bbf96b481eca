// Every buffer and list that an operation makes goes through the allocation seam: the count of
// each operation's allocations is written here from its steps, and a failure of each one in turn
// leaves the caller's data as the order of the steps says (replaced, or as it was).
#include <gtest/gtest.h>

#include <morvane/communication.h>
#include <morvane/communication_w.h>
#include <morvane/cpu_system.h>
#include <morvane/cpu_system_w.h>
#include <morvane/device_block.h>
#include <morvane/device_block_w.h>
#include <morvane/device_random_w.h>
#include <morvane/special_unit_w.h>

#include <cstring>
#include <functional>
#include <new>
#include <tuple>
#include <vector>

#include "cpusystem/answer_builder.h"
#include "fake/server_test.h"
#include "seams/seams.h"

namespace Morvane {
namespace {

using namespace interfaces;

class Allocations : public fake::ServerTest {
 protected:
  void SetUp() override {
    install<ESCommunication>().returns(ESCommunication::GetCpuListOnEther, 0);
    install<ESCommunicationW>().returns(ESCommunicationW::GetCpuListOnEther, 0);
    auto& cpuServer = install<ESCpuSystem>();
    cpuServer.returns(ESCpuSystem::GetUnitInformation, 0);
    cpuServer.returns(ESCpuSystem::GetSystemConstruction, 0);
    cpuServer.on(ESCpuSystem::GetProductNumberInformation, [](int32_t, int32_t*, uint8_t* table) {
      std::vector<uint8_t> bytes(48, 0);
      test::putWordAt(bytes, 0, 23);  // two entries
      test::putWordAt(bytes, 2, 2);
      test::putWordAt(bytes, 6, 10);
      test::putWordAt(bytes, 8 + 2, 0x3E0);  // the CPU's
      test::putWordAt(bytes, 28 + 2, 0x10);  // a unit's
      std::memcpy(table, bytes.data(), bytes.size());
      return 0;
    });
    test::SlotAnswer answer;
    answer.slotStatus[1] = 0x8000;
    answer.products = {{"", "R04CPU"}, {"", "RJ71GF11"}};
    test::serveSlotAnswer(install<ESCpuSystemW>(), answer.bytes(), seen);
    auto& blockServer = install<ESDeviceBlock>();
    blockServer.returns(ESDeviceBlock::ReadDirect, 0);
    blockServer.returns(ESDeviceBlock::WriteDirect, 0);
    auto& blockServerW = install<ESDeviceBlockW>();
    blockServerW.returns(ESDeviceBlockW::ReadDirect, 0);
    blockServerW.returns(ESDeviceBlockW::WriteDirect, 0);
    install<ESDeviceRandomW>().returns(ESDeviceRandomW::ReadDirect, 0);
    auto& unitServer = install<ESSpecialUnitW>();
    unitServer.returns(ESSpecialUnitW::GetSLMPData, 0);
    unitServer.returns(ESSpecialUnitW::SetSLMPData, 0);

    ASSERT_EQ(MRVCommunication::CreateCommunication(communication), 0);
    ASSERT_EQ(MRVCommunicationW::CreateCommunicationW(communicationW), 0);
    ASSERT_EQ(MRVCpuSystem::CreateCpuSystem(cpu), 0);
    ASSERT_EQ(MRVCpuSystemW::CreateCpuSystemW(cpuW), 0);
    ASSERT_EQ(MRVDeviceBlock::CreateDeviceBlock(block), 0);
    ASSERT_EQ(MRVDeviceBlockW::CreateDeviceBlockW(blockW), 0);
    ASSERT_EQ(MRVDeviceRandomW::CreateDeviceRandomW(random), 0);
    ASSERT_EQ(MRVSpecialUnitW::CreateSpecialUnitW(unit), 0);
  }

  test::SlotRead seen;

 public:
  // The wrappers, one of each class, for the operations of the table below.
  std::unique_ptr<MRVCommunication> communication;
  std::unique_ptr<MRVCommunicationW> communicationW;
  std::unique_ptr<MRVCpuSystem> cpu;
  std::unique_ptr<MRVCpuSystemW> cpuW;
  std::unique_ptr<MRVDeviceBlock> block;
  std::unique_ptr<MRVDeviceBlockW> blockW;
  std::unique_ptr<MRVDeviceRandomW> random;
  std::unique_ptr<MRVSpecialUnitW> unit;
};

// How one call ended, and whether the caller's data was still what it was before the call.
struct Attempt {
  bool ranOutOfMemory;
  bool keptCallersData;
};

// Runs `call` on `data`, which holds marks; `same` compares it with its marks afterwards.
template <class Data, class Call, class Same = std::equal_to<>>
Attempt attempt(Data data, Call&& call, Same same = {}) {
  const Data before = data;
  try {
    call(data);
  } catch (const std::bad_alloc&) {
    return {true, same(data, before)};
  }
  return {false, same(data, before)};
}

// Records without a comparison of their own are told apart by the number of them.
constexpr auto kSameCount = [](const auto& a, const auto& b) { return a.size() == b.size(); };

struct AllocatingOperation {
  const char* name;
  // Written from the operation's steps, not measured.
  unsigned allocations;
  // The first allocation whose failure finds the caller's data replaced already (0: none).
  unsigned replacedFrom;
  std::function<Attempt(Allocations&)> run;
};

const std::vector<OptString> kNames = {u"D0", std::nullopt, u"M10"};

const AllocatingOperation kOperations[] = {
    {"MRVCommunication::GetCpuListOnEther: buffer, list", 2, 0,
     [](Allocations& t) {
       return attempt(
           std::vector<CPUINFO>(3),
           [&](auto& list) { t.communication->GetCpuListOnEther(2, list); }, kSameCount);
     }},
    {"MRVCommunicationW::GetCpuListOnEther: buffer, list", 2, 0,
     [](Allocations& t) {
       return attempt(
           std::vector<CPUINFO>(3),
           [&](auto& list) { t.communicationW->GetCpuListOnEther(2, list); }, kSameCount);
     }},
    {"MRVCpuSystem::GetProductNumberInformation: (emptied) table, entries", 2, 1,
     [](Allocations& t) {
       return attempt(
           std::vector<ProductNumInfo>(3),
           [&](auto& infos) { t.cpu->GetProductNumberInformation(-1, infos); }, kSameCount);
     }},
    {"MRVCpuSystem::GetCpuProductNumberInformation: table, entries", 2, 0,
     [](Allocations& t) {
       return attempt(String(u"mark"),
                      [&](auto& productNum) { t.cpu->GetCpuProductNumberInformation(productNum); });
     }},
    {"MRVCpuSystem::GetUnitProductNumberInformation: table, entries, units", 3, 0,
     [](Allocations& t) {
       return attempt(
           std::vector<ProductNumInfo>(3),
           [&](auto& infos) { t.cpu->GetUnitProductNumberInformation(infos); }, kSameCount);
     }},
    {"MRVCpuSystem::SearchCCLinkMaster: (emptied) table, entries, units, found", 4, 1,
     [](Allocations& t) {
       return attempt(
           std::vector<PlcUnitInfo>(3), [&](auto& units) { t.cpu->SearchCCLinkMaster(units); },
           kSameCount);
     }},
    {"MRVCpuSystemW::ReadSystemInformation: records", 1, 0,
     [](Allocations& t) {
       return attempt(
           std::vector<SYSTEMINFORMATION>(2),
           [&](auto& requests) { t.cpuW->ReadSystemInformation(requests); }, kSameCount);
     }},
    {"MRVCpuSystemW::GetCpuProductNumberInformation: records, answer", 2, 0,
     [](Allocations& t) {
       return attempt(String(u"mark"), [&](auto& productNum) {
         t.cpuW->GetCpuProductNumberInformation(productNum);
       });
     }},
    {"MRVCpuSystemW::GetUnitProductNumberInformation: records, answer, units", 3, 0,
     [](Allocations& t) {
       return attempt(
           std::vector<ProductNumInfo>(3),
           [&](auto& infos) { t.cpuW->GetUnitProductNumberInformation(infos); }, kSameCount);
     }},
    {"MRVCpuSystemW::SearchCCLinkMaster: records, answer, found", 3, 0,
     [](Allocations& t) {
       return attempt(
           std::vector<PlcUnitInfo>(3), [&](auto& units) { t.cpuW->SearchCCLinkMaster(units); },
           kSameCount);
     }},
    {"MRVDeviceBlock::ReadDirect 32-bit: array", 1, 0,
     [](Allocations& t) {
       return attempt(std::vector<uint32_t>{7, 7},
                      [&](auto& values) { t.block->ReadDirect(4, u"D0", values); });
     }},
    {"MRVDeviceBlock::ReadDirect 64-bit: (replacing) array, staging", 2, 2,
     [](Allocations& t) {
       return attempt(std::vector<uint64_t>{7, 7},
                      [&](auto& values) { t.block->ReadDirect(4, u"D0", values); });
     }},
    {"MRVDeviceBlock::WriteDirect 32-bit: the caller's own array", 0, 0,
     [](Allocations& t) {
       return attempt(std::vector<uint32_t>{7, 7},
                      [&](auto& values) { t.block->WriteDirect(u"D0", values); });
     }},
    {"MRVDeviceBlock::WriteDirect 64-bit: staging", 1, 0,
     [](Allocations& t) {
       return attempt(std::vector<uint64_t>{7, 7},
                      [&](auto& values) { t.block->WriteDirect(u"D0", values); });
     }},
    {"MRVDeviceBlockW::ReadDirect: array", 1, 0,
     [](Allocations& t) {
       return attempt(std::vector<uint64_t>{7, 7},
                      [&](auto& values) { t.blockW->ReadDirect(4, u"D0", values, false); });
     }},
    {"MRVDeviceBlockW::ReadDirect bit device: (replacing) array, staging", 2, 2,
     [](Allocations& t) {
       return attempt(std::vector<uint64_t>{7, 7},
                      [&](auto& values) { t.blockW->ReadDirect(4, u"M0", values, true); });
     }},
    {"MRVDeviceBlockW::WriteDirect: staging", 1, 0,
     [](Allocations& t) {
       return attempt(std::vector<uint64_t>{7, 7},
                      [&](auto& values) { t.blockW->WriteDirect(u"M0", values, true); });
     }},
    {"MRVDeviceRandomW::ReadDirect: four name lists, four arrays", 8, 0,
     [](Allocations& t) {
       using Arrays = std::tuple<std::vector<uint16_t>, std::vector<uint16_t>,
                                 std::vector<uint32_t>, std::vector<uint64_t>>;
       return attempt(Arrays({1}, {2, 2}, {3}, {4}), [&](Arrays& arrays) {
         auto& [bits, words, doubleWords, quadWords] = arrays;
         t.random->ReadDirect(kNames, kNames, kNames, kNames, ErrCheckFlag::NON_ERR, bits, words,
                              doubleWords, quadWords);
       });
     }},
    {"MRVDeviceRandomW::ReadWordDirect: name list, array", 2, 0,
     [](Allocations& t) {
       return attempt(std::vector<uint16_t>{7}, [&](auto& words) {
         t.random->ReadWordDirect(kNames, ErrCheckFlag::NON_ERR, words);
       });
     }},
    {"MRVSpecialUnitW::GetSLMPData: array", 1, 0,
     [](Allocations& t) {
       return attempt(std::vector<uint8_t>{7}, [&](auto& data) {
         int32_t offset = 0;
         int32_t size = 4;
         t.unit->GetSLMPData(offset, size, data);
       });
     }},
    {"MRVSpecialUnitW::SetSLMPData: the caller's own bytes", 0, 0,
     [](Allocations& t) {
       return attempt(std::vector<uint8_t>{7}, [&](auto& data) { t.unit->SetSLMPData(data); });
     }},
};

TEST_F(Allocations, EachAllocationOfEachOperationCanFailAndLeavesWhatTheStepsSay) {
  const seams::ScopedSleepHook noWait([] {});
  for (const auto& operation : kOperations) {
    {
      const seams::ScopedAllocationFailure counting(0);
      EXPECT_FALSE(operation.run(*this).ranOutOfMemory) << operation.name;
      EXPECT_EQ(counting.counted(), operation.allocations) << operation.name;
    }
    for (unsigned failing = 1; failing <= operation.allocations; ++failing) {
      const seams::ScopedAllocationFailure failure(failing);
      const Attempt attempt = operation.run(*this);
      EXPECT_TRUE(attempt.ranOutOfMemory) << operation.name << ", allocation " << failing;
      const bool replaced = operation.replacedFrom != 0 && failing >= operation.replacedFrom;
      EXPECT_EQ(attempt.keptCallersData, !replaced) << operation.name << ", allocation " << failing;
    }
  }
}

}  // namespace
}  // namespace Morvane
