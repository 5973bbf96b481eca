// Subscriptions and writes on the simulated plant: changes by callback and into the queue, with
// a deadband and on quality; callbacks that change the tags, stop the scanner or throw; typed
// writes between scans with their read back.
#include <atomic>
#include <mutex>

#include "scanner_fixture.h"

namespace Morvane::tags {
namespace {

// The values a subscription delivered, in order.
class Collected {
 public:
  ChangeCallback callback() {
    return [this](const Change& change) {
      const std::scoped_lock lock(mutex_);
      changes_.push_back(change);
    };
  }
  std::vector<Change> changes() const {
    const std::scoped_lock lock(mutex_);
    return changes_;
  }
  std::vector<uint64_t> goodValues() const {
    std::vector<uint64_t> values;
    for (const Change& change : changes())
      if (change.reading.good()) values.push_back(std::get<uint64_t>(change.reading.values.at(0)));
    return values;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Change> changes_;
};

TEST_F(ScannerTest, ChangesBeyondTheDeadbandAreDelivered) {
  set("D0", {100});
  Scanner scanner(options());
  const GroupId group = scanner.addGroup(2ms);
  const TagId tag = scanner.add("D0", group);
  Collected any;
  Collected banded;
  Collected everyScan;
  scanner.subscribe(tag, {SubscribeOptions::On::Change, 0, true}, any.callback());
  scanner.subscribe(tag, {SubscribeOptions::On::Change, 5, true}, banded.callback());
  scanner.subscribe(tag, {SubscribeOptions::On::EveryScan, 0, false}, everyScan.callback());
  scanner.start();
  for (const uint16_t value : std::vector<uint16_t>{103, 105, 106, 101, 100}) {
    ASSERT_TRUE(scansPass(scanner, 2));
    set("D0", {value});
    ASSERT_TRUE(
        waitFor([&] { return scanner.reading(tag).values.at(0) == Value{uint64_t{value}}; }));
  }
  ASSERT_TRUE(scansPass(scanner, 2));
  scanner.stop();
  EXPECT_EQ(any.goodValues(), (std::vector<uint64_t>{100, 103, 105, 106, 101, 100}));
  // From 100: 103 and 105 lie within 5, 106 does not; from 106, 101 lies within (5 is not more
  // than 5) and 100 does not.
  EXPECT_EQ(banded.goodValues(), (std::vector<uint64_t>{100, 106, 100}));
  EXPECT_GE(everyScan.goodValues().size(), 12U);
  EXPECT_TRUE(any.changes().front().qualityChanged);  // from "not read yet"
}

TEST_F(ScannerTest, QualityChangesGoIntoTheQueue) {
  ScannerOptions blocksOnly = options();
  blocksOnly.rules.randomRead = false;
  Scanner scanner(blocksOnly);
  const GroupId group = scanner.addGroup(2ms);
  const TagId tag = scanner.add("D0:u16[20]", group);
  const TagId other = scanner.add("ZR0:u16[20]", group);
  scanner.subscribeGroup(group, {SubscribeOptions::On::Change, 0, true}, nullptr);
  scanner.start();
  ASSERT_TRUE(waitFor([&] { return allGood(scanner, {tag, other}); }));
  EXPECT_EQ(scanner.takeChanges(1000ms).size(), 2U);  // the first readings
  plant().addFault({sim::Operation::BlockRead, 0x7004, sim::Malformation::None,
                    static_cast<uint32_t>(plant().counts(sim::Operation::BlockRead).calls + 1), 1});
  ASSERT_TRUE(scansPass(scanner, 3));
  const auto changes = scanner.takeChanges();
  // One call failed once: its tag went bad with the code, then good again; the other stayed.
  ASSERT_EQ(changes.size(), 2U);
  EXPECT_EQ(changes[0].reading.result, 0x7004);
  EXPECT_FALSE(changes[0].reading.good());
  EXPECT_TRUE(changes[1].reading.good());
  EXPECT_EQ(changes[0].tag, changes[1].tag);
  EXPECT_TRUE(changes[0].qualityChanged && changes[1].qualityChanged);
}

TEST_F(ScannerTest, CallbacksMayChangeTagsAndStopTheScanner) {
  Scanner scanner(options());
  const GroupId group = scanner.addGroup(2ms);
  const TagId first = scanner.add("D0", group);
  std::atomic<int> calls{0};
  std::atomic<TagId> added{0};
  scanner.subscribeGroup(group, {SubscribeOptions::On::EveryScan, 0, false}, [&](const Change& c) {
    const int call = ++calls;
    if (call == 1) added = scanner.add("D300", group);
    if (call == 3) scanner.remove(first);
    if (call == 5) scanner.unsubscribe(c.subscription + 100);  // none such: nothing
    if (call == 6) throw std::runtime_error("a callback's own failure");
    if (call == 8) scanner.stop();
  });
  scanner.start();
  ASSERT_TRUE(waitFor([&] { return calls >= 8 && !scanner.connected(); }));
  EXPECT_EQ(scanner.statistics().callbackErrors, 1U);
  EXPECT_EQ(scanner.statistics().lastCallbackError, "a callback's own failure");
  EXPECT_EQ(scanner.plan(group).tags, std::vector<TagId>{added.load()});
  // Stopped from its callback, it starts again.
  const int before = calls;
  scanner.start();
  EXPECT_TRUE(waitFor([&] { return calls > before; }));
}

TEST_F(ScannerTest, AnExceptionFromACallbackDoesNotStopScans) {
  std::atomic<int> reported{0};
  ScannerOptions chosen = options();
  chosen.onCallbackError = [&](const std::string&) { ++reported; };
  Scanner scanner(chosen);
  const GroupId group = scanner.addGroup(2ms);
  const TagId tag = scanner.add("D0", group);
  scanner.subscribe(tag, {SubscribeOptions::On::EveryScan, 0, false},
                    [](const Change&) { throw 42; });
  scanner.start();
  ASSERT_TRUE(waitFor([&] { return scanner.statistics().callbackErrors >= 3; }));
  EXPECT_TRUE(scansPass(scanner, 2));
  EXPECT_TRUE(scanner.reading(tag).good());
  EXPECT_GE(reported, 3);
  EXPECT_EQ(scanner.statistics().lastCallbackError, "an exception that is no std::exception");
}

struct Write {
  std::string address;
  std::vector<Value> values;
  std::string device;              // where to look in the plant
  std::vector<uint16_t> expected;  // the words (16-point words) the plant then holds
};

TEST_F(ScannerTest, TypedWritesWithReadBack) {
  set("D40", {0x00F0});
  set("M32", {0xFFFF, 0xFFFF});
  const std::vector<Write> writes{
      {"D10:s32", {int64_t{-2}}, "D10", {0xFFFE, 0xFFFF}},
      {"D12:f32", {1.5}, "D12", {0x0000, 0x3FC0}},
      {"D14:f64", {-2.5}, "D14", {0, 0, 0, 0xC004}},
      {"D20:text[5]", {std::string("AB")}, "D20", {0x4241, 0, 0}},
      {"D30:u16[3]", {uint64_t{1}, uint64_t{2}, uint64_t{3}}, "D30", {1, 2, 3}},
      {"D40.3", {uint64_t{1}}, "D40", {0x00F8}},  // the word's other bits kept
      {"D40.4", {uint64_t{0}}, "D40", {0x00E8}},
      {"M33", {uint64_t{0}}, "M32", {0xFFFD, 0xFFFF}},  // one point, its neighbours kept
      {"M40:u16", {uint64_t{0x1234}}, "M32", {0x34FD, 0xFF12}},
  };
  Scanner scanner(options());
  const GroupId group = scanner.addGroup(5ms);
  std::vector<TagId> tags;
  tags.reserve(writes.size());
  for (const Write& w : writes) tags.push_back(scanner.add(w.address, group));
  scanner.start();
  for (std::size_t i = 0; i < writes.size(); ++i) {
    SCOPED_TRACE(writes[i].address);
    const WriteResult result = scanner.write(tags[i], writes[i].values, true).get();
    EXPECT_TRUE(result.ok()) << result.error << " " << result.result;
    EXPECT_EQ(result.readBack, writes[i].values);
    for (std::size_t w = 0; w < writes[i].expected.size(); ++w) {
      const auto* family = findDeviceFamily(writes[i].device.substr(0, 1));
      const uint32_t start = parseAddress(writes[i].device).number;
      const uint32_t step = family->kind == DeviceKind::Bit ? 16 : 1;
      EXPECT_EQ(word(deviceName(*family, start + static_cast<uint32_t>(w) * step)),
                writes[i].expected[w])
          << w;
    }
  }
  EXPECT_EQ(scanner.statistics().writes, writes.size());
}

TEST_F(ScannerTest, WritesRefusedOrFailedSayWhy) {
  Scanner scanner(options());
  const GroupId group = scanner.addGroup(5ms);
  const TagId u16 = scanner.add("D50", group);
  const TagId array = scanner.add("D60:u16[2]", group);
  EXPECT_THROW(scanner.write(u16, int64_t{70000}), ValueError);
  EXPECT_THROW(scanner.write(u16, std::string("7")), ValueError);
  EXPECT_THROW(scanner.write(array, uint64_t{1}), std::invalid_argument);
  EXPECT_THROW(scanner.write(999, uint64_t{1}), std::invalid_argument);
  scanner.start();
  // The plant changes the word after every write to it: the read back sees another value.
  auto reaction = plant().onWrite(0, "D50", 1, [this](const sim::WriteEvent&) {
    const std::vector<uint16_t> nine{9};
    std::vector<uint16_t> now(1);
    plant().readBlock(0, "D50", 1, std::span<uint16_t>(now));
    if (now[0] != 9) plant().writeBlock(0, "D50", 1, std::span<const uint16_t>(nine));
  });
  const WriteResult changed = scanner.write(u16, uint64_t{5}, true).get();
  EXPECT_TRUE(changed.mismatch);
  EXPECT_EQ(changed.readBack, std::vector<Value>{uint64_t{9}});
  // A write the server refuses answers its code.
  plant().addFault({sim::Operation::BlockWrite, 0x7005, sim::Malformation::None, 1, 0});
  const WriteResult refused = scanner.write(array, {uint64_t{1}, uint64_t{2}}).get();
  EXPECT_EQ(refused.result, 0x7005);
  EXPECT_FALSE(refused.ok());
  scanner.stop();
  // A stopped scanner answers the writes given to it when it starts or stops again.
  auto pending = scanner.write(u16, uint64_t{1});
  scanner.start();
  scanner.stop();
  EXPECT_FALSE(pending.get().ok());
}

}  // namespace
}  // namespace Morvane::tags
