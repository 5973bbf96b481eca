// Each kind of fault that a scenario or a test injects, rehearsed once through the library,
// with the result that the library documents for it.
#include <chrono>

#include "sim_server/plant_test.h"

namespace Morvane::simtest {
namespace {

using sim::Malformation;
using sim::Operation;
using sim::Series;

class Faults : public PlantTest {
 protected:
  Faults()
      : wide_(openTo(MRVCommunicationW::CreateCommunicationW, cpuOf(Series::IQR))),
        cpuSystem_(attachedTo(MRVCpuSystemW::CreateCpuSystemW, *wide_)),
        block_(attachedTo(MRVDeviceBlockW::CreateDeviceBlockW, *wide_)) {}

  // A fault for the `times` calls of `operation` from the `after`th call after this one.
  void inject(Operation operation, int32_t result, Malformation malformation = Malformation::None,
              uint32_t after = 1, uint32_t times = 1) {
    const auto next = static_cast<uint32_t>(plant().counts(operation).calls) + after;
    plant().addFault({operation, result, malformation, next, times});
  }

  // The unit product numbers of the IQR CPU: the slot-table read with its access wait.
  int32_t unitProductNumbers(std::vector<ProductNumInfo>& units) {
    return cpuSystem_->GetUnitProductNumberInformation(units);
  }

  std::unique_ptr<MRVCommunicationW> wide_;
  std::unique_ptr<MRVCpuSystemW> cpuSystem_;
  std::unique_ptr<MRVDeviceBlockW> block_;
};

TEST_F(Faults, AResultCodeAnswersInPlaceOfTheOperationFromTheNthCall) {
  inject(Operation::BlockRead, 0x0C05, Malformation::None, 2);
  std::vector<uint64_t> values;
  EXPECT_EQ(block_->ReadDirect(1, u"D0", values, false), 0);
  EXPECT_EQ(block_->ReadDirect(1, u"D0", values, false), 0x0C05);
  EXPECT_EQ(block_->ReadDirect(1, u"D0", values, false), 0);
}

TEST_F(Faults, MoreBusyRepliesThanTheLibraryWaitsForEndTheWait) {
  std::vector<ProductNumInfo> units;
  plant().setBusyReplies(2001);
  EXPECT_EQ(unitProductNumbers(units), -1);
  EXPECT_TRUE(units.empty());
}

TEST_F(Faults, ACallDelayHoldsEveryCall) {
  plant().setCallDelay(std::chrono::milliseconds(30));
  const auto start = std::chrono::steady_clock::now();
  std::vector<uint64_t> values;
  EXPECT_EQ(block_->ReadDirect(1, u"D0", values, false), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST_F(Faults, ADroppedConnectionFailsEveryCallUntilItIsOpenedAgain) {
  plant().setDropAfterCalls(2);
  std::vector<uint64_t> values;
  int32_t result = 0;
  for (int call = 0; call < 4 && result == 0; ++call)
    result = block_->ReadDirect(1, u"D0", values, false);
  EXPECT_EQ(result, sim::result::connectionDropped);
  EXPECT_EQ(block_->ReadDirect(1, u"D0", values, false), sim::result::connectionDropped);
  plant().setDropAfterCalls(std::nullopt);
  EXPECT_EQ(wide_->Close(), 0);
  ASSERT_EQ(wide_->Open(tcpTo(cpuOf(Series::IQR))), 0);
  EXPECT_EQ(block_->ReadDirect(1, u"D0", values, false), 0);
}

TEST_F(Faults, MalformedAnswersTakeTheLibrarysFailurePaths) {
  std::vector<ProductNumInfo> units;
  // A block count other than 3, and an answer cut short inside its last block: the library's
  // own failure for a malformed answer, with no units.
  for (const Malformation malformation : {Malformation::BlockCount, Malformation::CutShort}) {
    inject(Operation::ReadSystemInformation, 0, malformation);
    EXPECT_EQ(unitProductNumbers(units), -1);
    EXPECT_TRUE(units.empty());
  }
  EXPECT_EQ(unitProductNumbers(units), 0) << "each fault held for one call";
  EXPECT_FALSE(units.empty());

  // A product-number table with a wrong header.
  const auto& q = cpuOf(Series::Q);
  auto ansi = openTo(MRVCommunication::CreateCommunication, q);
  auto ansiCpuSystem = attachedTo(MRVCpuSystem::CreateCpuSystem, *ansi);
  inject(Operation::ProductNumberTable, 0, Malformation::TableHeader);
  std::vector<ProductNumInfo> table;
  EXPECT_EQ(ansiCpuSystem->GetProductNumberInformation(-1, table), -1);
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(ansiCpuSystem->GetProductNumberInformation(-1, table), 0);
  EXPECT_EQ(table.size(), q.units.size() + 1);
}

}  // namespace
}  // namespace Morvane::simtest
