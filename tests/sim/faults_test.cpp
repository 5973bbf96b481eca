// Connections and injected faults: selecting a CPU, closing, a connection that drops, result
// codes from the Nth call, busy replies, the delay, and the counts the plant keeps.
#include <chrono>

#include "plant_fixture.h"

namespace Morvane::sim {
namespace {

using Faults = PlantTest;

TEST_F(Faults, OpenSelectsTheCpuOrSaysWhyNot) {
  struct Case {
    OpenParameters parameters;
    int32_t result;
    std::optional<std::string> cpu;
  };
  // An empty host is accepted with the first parameter 13. The third parameter may be 0 for each
  // CPU here; otherwise it must fit the CPU found, as 0x1001 does for iqr and 34 does not.
  // Addresses must match as written: .039 does not find the CPU at .39. The value 2 is refused
  // even though a CPU lives at that address.
  for (const Case& c :
       {Case{{5, "192.168.3.40", 0}, 0, "q"}, Case{{8, "192.168.3.41", 161}, 0, "l"},
        Case{{13, "", 0}, 0, "iqr"}, Case{{5, "192.168.3.39", 0x1001}, 0, "iqr"},
        Case{{5, "192.168.3.99", 0}, result::noCpuAtHost, {}},
        Case{{5, "192.168.3.039", 0}, result::noCpuAtHost, {}},
        Case{{2, "192.168.3.39", 0}, result::unsupportedProtocol, {}},
        Case{{5, "192.168.3.39", 34}, result::cpuTypeMismatch, {}}}) {
    // Each case needs a fresh connection, since a second open on an open one gives alreadyOpen.
    Connection connection(plant);
    EXPECT_EQ(connection.open(c.parameters), c.result) << c.parameters.hostAddress;
    // A refused open must leave no CPU selected, which is the empty optional on both sides.
    EXPECT_EQ(connection.cpu(), c.cpu ? plant->findCpu(*c.cpu) : std::nullopt);
  }
}

TEST_F(Faults, ClosedConnectionCarriesNoCall) {
  Connection connection(plant);
  EXPECT_EQ(connection.beforeCall(Operation::BlockRead).result, result::notOpen);
  EXPECT_EQ(connection.close(), result::notOpen);
  ASSERT_EQ(connection.open({5, "192.168.3.39", 0}), 0);
  // The refused second open leaves the first in force, so the next call still succeeds.
  EXPECT_EQ(connection.open({5, "192.168.3.40", 0}), result::alreadyOpen);
  EXPECT_EQ(connection.beforeCall(Operation::BlockRead).result, 0);
  EXPECT_EQ(connection.close(), 0);
  EXPECT_EQ(connection.beforeCall(Operation::BlockRead).result, result::notOpen);
  // Refused calls count too: one before the open, one while open and one after the close make 3.
  EXPECT_EQ(plant->counts(Operation::BlockRead).calls, 3U);
}

TEST_F(Faults, ConnectionDropsAfterItsCallsUntilReopened) {
  // The limit is shared by all operations of a connection: one read and one write use up the 2
  // calls, and the third call fails whatever it asks for. The open itself is not counted.
  plant->setDropAfterCalls(2);
  Connection connection(plant);
  ASSERT_EQ(connection.open({5, "192.168.3.39", 0}), 0);
  EXPECT_EQ(connection.beforeCall(Operation::BlockRead).result, 0);
  EXPECT_EQ(connection.beforeCall(Operation::BlockWrite).result, 0);
  EXPECT_EQ(connection.beforeCall(Operation::BlockRead).result, result::connectionDropped);
  EXPECT_EQ(connection.beforeCall(Operation::RandomRead).result, result::connectionDropped);
  // A dropped connection still knows its CPU and still counts as open, so close succeeds instead
  // of returning notOpen. Opening again then starts a new allowance of calls.
  EXPECT_EQ(connection.cpu(), iqr);
  EXPECT_EQ(connection.close(), 0);
  ASSERT_EQ(connection.open({5, "192.168.3.39", 0}), 0);
  EXPECT_EQ(connection.beforeCall(Operation::BlockRead).result, 0);
}

TEST_F(Faults, InjectedResultCoversItsCallsAndIsCounted) {
  // The last two numbers are the first call covered, counted from 1, and how many calls are
  // covered; 0 sets no end.
  plant->addFault({Operation::BlockWrite, 0x7001, Malformation::None, 2, 2});
  plant->addFault({Operation::BlockWrite, 0x7002, Malformation::None, 1, 0});
  plant->addFault({Operation::ReadSystemInformation, 0, Malformation::CutShort, 1, 1});
  // The first fault covers calls 2 and 3; the second, listed later, every call.
  std::vector<int32_t> results;
  for (int call = 1; call <= 4; ++call)
    results.push_back(plant->beforeCall(Operation::BlockWrite).result);
  // Where two faults cover the same call, the one added first wins. Calls 2 and 3 therefore give
  // 0x7001, while calls 1 and 4 fall through to 0x7002. A call covered by both is counted as
  // faulted once, hence 4 and not 6.
  EXPECT_EQ(results, (std::vector<int32_t>{0x7002, 0x7001, 0x7001, 0x7002}));
  EXPECT_EQ(plant->counts(Operation::BlockWrite).calls, 4U);
  EXPECT_EQ(plant->counts(Operation::BlockWrite).faulted, 4U);

  const FaultDecision first = plant->beforeCall(Operation::ReadSystemInformation);
  // A malformation leaves the result at 0, so the caller sees success with damaged data, yet the
  // call counts as faulted.
  EXPECT_EQ(first.result, 0);
  EXPECT_EQ(first.malformation, Malformation::CutShort);
  EXPECT_EQ(plant->beforeCall(Operation::ReadSystemInformation).malformation, Malformation::None);
  EXPECT_EQ(plant->counts(Operation::ReadSystemInformation).faulted, 1U);
  EXPECT_EQ(plant->counts(Operation::BlockRead).calls, 0U);

  plant->clearFaults();
  EXPECT_EQ(plant->beforeCall(Operation::BlockWrite).result, 0);
}

TEST_F(Faults, BusyRepliesComeWithTheRequestThatStartsACollection) {
  EXPECT_EQ(plant->beforeCall(Operation::ReadSystemInformation).busyReplies, 2U);
  // This replaces the default plant's 2 replies. Block reads get 0 whatever the setting.
  plant->setBusyReplies(2001);
  EXPECT_EQ(plant->beforeCall(Operation::ReadSystemInformation).busyReplies, 2001U);
  EXPECT_EQ(plant->beforeCall(Operation::BlockRead).busyReplies, 0U);
}

TEST_F(Faults, DelaySleepsInEveryCall) {
  plant->setCallDelay(std::chrono::milliseconds(20));
  const auto start = std::chrono::steady_clock::now();
  plant->beforeCall(Operation::CatalogueSize);
  // Only the lower bound is checked, because a sleep may overrun on a loaded machine. The steady
  // clock is not moved by changes to the system time.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST(FaultsFromScenario, HoldFromTheStart) {
  // A rule without fromCall holds from the first call, and one without a result leaves it at 0.
  const auto plant = Plant::fromJson(R"({
    "cpus": [{"id": "a", "series": "L", "model": "L16SIMCPU", "ip": "10.0.0.1"}],
    "faults": {"busyReplies": 5000, "dropAfterCalls": 1,
               "rules": [{"operation": "productNumberTable", "malformed": "tableHeader"},
                         {"operation": "open", "result": 99, "fromCall": 2, "times": 1}]}})",
                                     "f.json");
  EXPECT_EQ(plant->busyReplies(), 5000U);
  EXPECT_EQ(plant->beforeCall(Operation::ProductNumberTable).malformation,
            Malformation::TableHeader);
  // These two calls get past the open rule, which covers call 2 alone, so the connection below can
  // open.
  EXPECT_EQ(plant->beforeCall(Operation::Open).result, 0);
  EXPECT_EQ(plant->beforeCall(Operation::Open).result, 99);
  Connection connection(plant);
  ASSERT_EQ(connection.open({5, "10.0.0.1", 0}), 0);
  // The three calls made on the plant directly have not used up the connection's allowance of 1.
  EXPECT_EQ(connection.beforeCall(Operation::BlockRead).result, 0);
  EXPECT_EQ(connection.beforeCall(Operation::BlockRead).result, result::connectionDropped);
}

}  // namespace
}  // namespace Morvane::sim
