// The scanner on the simulated plant: typed values of every kind, tags added and removed while
// it runs, bad input at add, faults of the plant and their quality, the connection reopened,
// and stopping during a slow call.
#include <algorithm>
#include <atomic>

#include "scanner_fixture.h"

namespace Morvane::tags {
namespace {

struct Expected {
  std::string address;
  std::vector<Value> values;
};

TEST_F(ScannerTest, ReadsTagsOfEveryKind) {
  set("D0", {0xFFFE, 0xFFFF, 0x0000, 0x3FC0, 0, 0, 0, 0x3FF8, 0x4241, 0x4443, 0x0045});
  set("D20", {0x8001});
  set("ZR100", {0x5678, 0x1234});
  set("M0", {0b101, 0xA5A5});
  set("X0", {0, 0x0001});
  const std::vector<Expected> cases{
      {"D0:s32", {int64_t{-2}}},
      {"D2:f32", {1.5}},
      {"D4:f64", {1.5}},
      {"D8:text[5]", {std::string("ABCDE")}},
      {"D8:text[3]", {std::string("ABC")}},
      {"D20.F", {uint64_t{1}}},
      {"D20.1", {uint64_t{0}}},
      {"ZR100:u32", {uint64_t{0x12345678}}},
      {"ZR100:u16[2]", {uint64_t{0x5678}, uint64_t{0x1234}}},
      {"M0", {uint64_t{1}}},
      {"M1", {uint64_t{0}}},
      {"M0:bit[3]", {uint64_t{1}, uint64_t{0}, uint64_t{1}}},
      {"M3:u16", {uint64_t{0xA000}}},  // M3 to M18: M16 and M18 in bits 13 and 15
      {"X10", {uint64_t{1}}},
      {"X11", {uint64_t{0}}},
  };
  Scanner scanner(options());
  const GroupId group = scanner.addGroup(10ms);
  std::vector<TagId> tags;
  tags.reserve(cases.size());
  for (const Expected& c : cases) tags.push_back(scanner.add(c.address, group));
  scanner.start();
  ASSERT_TRUE(waitFor([&] { return allGood(scanner, tags); }));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].address);
    EXPECT_EQ(scanner.reading(tags[i]).values, cases[i].values);
    EXPECT_GT(scanner.reading(tags[i]).time.time_since_epoch().count(), 0);
  }
  // One random read of them all: fewer calls than four blocks.
  EXPECT_EQ(scanner.plan(group).plan.text(),
            "random X10:word D20:word M0:dword ZR100:dword D0:qword D4:qword D8:qword\n");
  scanner.stop();
  EXPECT_FALSE(scanner.connected());
}

TEST_F(ScannerTest, BadInputAtAddAddsNothing) {
  Scanner scanner(options());
  const GroupId group = scanner.addGroup(10ms);
  const TagId kept = scanner.add("D0", group);
  const std::string before = scanner.plan(group).plan.text();
  for (const std::string bad :
       {"D0:", "Q0", "D0:bit", "D0:text[0]", "D18432", "ZR65535:u32", "M16384", "X2000:u16"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(scanner.add(bad, group), AddressError);
  }
  EXPECT_THROW(scanner.add("D1", 99), std::invalid_argument);
  EXPECT_EQ(scanner.plan(group).plan.text(), before);
  EXPECT_EQ(scanner.plan(group).tags, std::vector<TagId>{kept});
  scanner.start();
  EXPECT_TRUE(waitFor([&] { return scanner.reading(kept).good(); }));
}

TEST_F(ScannerTest, TagsAddedAndRemovedWhileScanning) {
  set("D0", {7});
  set("ZR5", {9});
  Scanner scanner(options());
  const GroupId group = scanner.addGroup(10ms);
  const TagId first = scanner.add("D0", group);
  scanner.start();
  ASSERT_TRUE(waitFor([&] { return scanner.reading(first).good(); }));
  const TagId added = scanner.add("ZR5", group);
  ASSERT_TRUE(waitFor([&] { return scanner.reading(added).good(); }));
  EXPECT_EQ(scanner.reading(added).values, std::vector<Value>{uint64_t{9}});
  EXPECT_EQ(scanner.plan(group).plan.text(), "random D0:word ZR5:word\n");
  scanner.remove(first);
  EXPECT_EQ(scanner.plan(group).plan.text(), "block ZR5 x1\n");
  EXPECT_THROW(scanner.reading(first), std::invalid_argument);
  EXPECT_TRUE(scansPass(scanner, 2));
  EXPECT_TRUE(scanner.reading(added).good());
}

TEST_F(ScannerTest, ATagAddedWhileScanningIsReadBeforeTheNextPeriod) {
  Scanner scanner(options());
  const GroupId slow = scanner.addGroup(60s);
  const TagId first = scanner.add("D0", slow);
  scanner.start();
  ASSERT_TRUE(waitFor([&] { return scanner.reading(first).good(); }));
  const TagId added = scanner.add("D1", slow);
  EXPECT_TRUE(waitFor([&] { return scanner.reading(added).good(); }));
  EXPECT_EQ(scanner.statistics().scans, 2U);
}

// A plant fault and which of the tags it leaves bad: the D block, or the points and scattered
// words of the random read.
struct Fault {
  std::string name;
  std::function<void(sim::Plant&)> inject;
  int32_t code;  // of the bad tags
  bool blockBad;
  bool randomBad;
};

TEST_F(ScannerTest, AFailedCallMarksOnlyTheTagsItCovers) {
  using sim::Operation;
  const std::vector<Fault> faults{
      {"block reads answer a code",
       [](sim::Plant& p) {
         p.addFault({Operation::BlockRead, 0x7001, sim::Malformation::None, 1, 0});
       },
       0x7001, true, false},
      {"random reads answer a code",
       [](sim::Plant& p) {
         p.addFault({Operation::RandomRead, 0x7002, sim::Malformation::None, 1, 0});
       },
       0x7002, false, true},
      {"busy replies beyond the library's wait (system information only)",
       [](sim::Plant& p) { p.setBusyReplies(3000); }, 0, false, false},
      {"a malformed answer (system information only)",
       [](sim::Plant& p) {
         p.addFault({Operation::ReadSystemInformation, 0, sim::Malformation::CutShort, 1, 0});
       },
       0, false, false},
  };
  set("D100", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  set("D500", {55});
  set("ZR7", {77});
  // Two entries a random read: the block of ten words stays a block.
  ScannerOptions chosen = options();
  chosen.rules.maxRandomEntries = 2;
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    Scanner scanner(chosen);
    const GroupId group = scanner.addGroup(5ms);
    const TagId block = scanner.add("D100:u16[10]", group);
    const TagId word = scanner.add("D500", group);
    const TagId other = scanner.add("ZR7", group);
    ASSERT_EQ(scanner.plan(group).plan.text(), "block D100 x10\nrandom D500:word ZR7:word\n");
    scanner.start();
    ASSERT_TRUE(waitFor([&] { return allGood(scanner, {block, word, other}); }));
    const Reading blockBefore = scanner.reading(block);
    fault.inject(plant());
    ASSERT_TRUE(scansPass(scanner, 3));
    for (const auto& [tag, bad] :
         {std::pair{block, fault.blockBad}, std::pair{word, fault.randomBad},
          std::pair{other, fault.randomBad}}) {
      const Reading now = scanner.reading(tag);
      EXPECT_EQ(now.good(), !bad);
      if (bad) {
        EXPECT_EQ(now.result, fault.code);
      }
    }
    // Bad tags keep their last values; the others read on.
    EXPECT_EQ(scanner.reading(block).values, blockBefore.values);
    EXPECT_EQ(scanner.reading(other).values, std::vector<Value>{uint64_t{77}});
    EXPECT_EQ(scanner.statistics().reconnects, 0U);
    plant().clearFaults();
    plant().setBusyReplies(0);
    EXPECT_TRUE(waitFor([&] { return allGood(scanner, {block, word, other}); }));
  }
}

TEST_F(ScannerTest, ADroppedConnectionIsReopenedAndTagsComeBack) {
  set("D0", {11, 0});
  set("M0", {1});
  Scanner scanner(options());
  const GroupId group = scanner.addGroup(5ms);
  const TagId d0 = scanner.add("D0:u16[2]", group);
  const TagId m0 = scanner.add("M0", group);
  scanner.subscribe(d0, {SubscribeOptions::On::Change, 0, true}, nullptr);
  scanner.start();
  ASSERT_TRUE(waitFor([&] { return allGood(scanner, {d0, m0}); }));
  plant().setDropAfterCalls(6);  // every connection drops after its sixth call
  ASSERT_TRUE(waitFor([&] { return scanner.statistics().reconnects >= 2; }));
  plant().setDropAfterCalls(std::nullopt);
  ASSERT_TRUE(waitFor([&] { return allGood(scanner, {d0, m0}); }));
  EXPECT_EQ(scanner.reading(d0).values, (std::vector<Value>{uint64_t{11}, uint64_t{0}}));
  bool sawLost = false;
  for (const Change& change : scanner.takeChanges()) {
    if (change.reading.good()) continue;
    sawLost = sawLost || change.reading.error.starts_with("connection lost");
    EXPECT_EQ(change.reading.result, 0x0A00000A);  // connectionDropped
  }
  EXPECT_TRUE(sawLost);
  EXPECT_GE(scanner.statistics().failedCalls, 2U);
}

TEST_F(ScannerTest, FailingOpensBackOffAndNeverSpin) {
  ScannerOptions chosen = options();
  chosen.firstRetry = 20ms;
  chosen.longestRetry = 40ms;
  chosen.jitter = 0;
  const uint64_t opens = plant().counts(sim::Operation::Open).calls;
  plant().addFault(
      {sim::Operation::Open, 0x7003, sim::Malformation::None, static_cast<uint32_t>(opens + 1), 3});
  Scanner scanner(chosen);
  const GroupId group = scanner.addGroup(5ms);
  const TagId tag = scanner.add("D0", group);
  const auto started = std::chrono::steady_clock::now();
  scanner.start();
  ASSERT_TRUE(waitFor([&] { return scanner.statistics().failedOpens >= 1; }));
  EXPECT_FALSE(scanner.reading(tag).good());
  EXPECT_EQ(scanner.reading(tag).result, 0x7003);
  EXPECT_EQ(scanner.reading(tag).error, "open failed: result 0x00007003");
  ASSERT_TRUE(waitFor([&] { return scanner.reading(tag).good(); }));
  // Waits of 20, 40 and 40 ms (the longest) before the second, third and fourth Open.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
  EXPECT_EQ(scanner.statistics().failedOpens, 3U);
  EXPECT_EQ(plant().counts(sim::Operation::Open).calls, opens + 4);
}

TEST_F(ScannerTest, StopDuringASlowCallMakesNoFurtherCall) {
  ScannerOptions chosen = options();
  chosen.rules.maxGap = 0;
  chosen.rules.randomRead = false;
  Scanner scanner(chosen);
  const GroupId group = scanner.addGroup(10ms);
  for (const char* address : {"D0", "D10", "D20", "D30", "D40", "D50"}) scanner.add(address, group);
  scanner.start();
  ASSERT_TRUE(scansPass(scanner, 1));
  plant().setCallDelay(300ms);
  const uint64_t reads = plant().counts(sim::Operation::BlockRead).calls;
  ASSERT_TRUE(waitFor([&] { return plant().counts(sim::Operation::BlockRead).calls > reads; }));
  const uint64_t atStop = plant().counts(sim::Operation::BlockRead).calls;
  const auto before = std::chrono::steady_clock::now();
  scanner.stop();
  const auto took = std::chrono::steady_clock::now() - before;
  plant().setCallDelay(0ms);
  // The call in progress ended; none of the scan's other five started.
  EXPECT_EQ(plant().counts(sim::Operation::BlockRead).calls, atStop);
  EXPECT_LT(took, 1500ms);
  EXPECT_FALSE(scanner.connected());
}

TEST_F(ScannerTest, SlowCallsCountAsOverruns) {
  Scanner scanner(options());
  const GroupId group = scanner.addGroup(5ms);
  const TagId tag = scanner.add("D0", group);
  plant().setCallDelay(20ms);
  scanner.start();
  ASSERT_TRUE(waitFor([&] { return scanner.statistics().overruns >= 2; }));
  EXPECT_TRUE(scanner.reading(tag).good());
  plant().setCallDelay(0ms);
}

}  // namespace
}  // namespace Morvane::tags
