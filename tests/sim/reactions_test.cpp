// A plant that lives: write reactions, declared tick rules, tick callbacks and the clock.
#include <atomic>
#include <chrono>
#include <thread>

#include "plant_fixture.h"

namespace Morvane::sim {
namespace {

using Reactions = PlantTest;

TEST_F(Reactions, WriteReactionSeesWritesThatTouchItsRange) {
  std::vector<WriteEvent> seen;
  // The range is D10 to D14, both included.
  Subscription subscription =
      plant->onWrite(iqr, "D10", 5, [&](const WriteEvent& event) { seen.push_back(event); });
  const std::vector<uint16_t> two{1, 2};
  plant->writeBlock(iqr, "D8", 2, two);   // ends before D10
  plant->writeBlock(iqr, "D9", 2, two);   // touches D10
  plant->writeBlock(iqr, "D14", 2, two);  // touches D14
  plant->writeBlock(iqr, "D15", 2, two);  // after
  plant->writeBlock(*plant->findCpu("q"), "D10", 2, two);
  plant->writeBlock(iqr, "W10", 2, two);
  // A write that is refused stores nothing and must raise no event either.
  plant->writeBlock(iqr, "D99999", 2, two);  // refused
  ASSERT_EQ(seen.size(), 2U);
  // The event carries the whole block as written, not its overlap with the range: the start is 9
  // although D9 lies outside, and the count is 2 although only D14 is watched.
  EXPECT_EQ(seen[0].address, (DeviceAddress{DeviceCode::D, 9}));
  EXPECT_EQ(seen[1].address, (DeviceAddress{DeviceCode::D, 14}));
  EXPECT_EQ(seen[1].count, 2U);
  subscription.reset();
  plant->writeBlock(iqr, "D10", 2, two);
  EXPECT_EQ(seen.size(), 2U);
}

TEST_F(Reactions, ReactionMayWriteThePlantAndRemoveItself) {
  Subscription subscription;
  // The subscription is declared on its own first, so that the reaction can refer to it. The
  // reaction runs after the value is stored, and its own reads and writes must not wait on a lock
  // held by the write that triggered it.
  subscription = plant->onWrite(iqr, "M0", 1, [&](const WriteEvent&) {
    std::vector<uint16_t> point(1);
    plant->readBlock(iqr, "M0", 1, point);
    plant->writeBlock(iqr, "Y0", 1, point);
    subscription.reset();
  });
  plant->writeBlock(iqr, "M0", 1, std::vector<uint16_t>{1});
  plant->writeBlock(iqr, "M0", 1, std::vector<uint16_t>{0});
  // A reaction still alive would have copied the second write's 0 here.
  EXPECT_EQ(read("Y0", 1), (std::vector<uint16_t>{1}));
}

TEST_F(Reactions, BadRangeIsRefused) {
  EXPECT_THROW((void)plant->onWrite(iqr, "Q0", 1, [](const WriteEvent&) {}), std::invalid_argument);
  // D ends at D18431, and three points from D18430 would need D18432.
  EXPECT_THROW((void)plant->onWrite(iqr, "D18430", 3, [](const WriteEvent&) {}),
               std::invalid_argument);
  EXPECT_THROW(plant->addTickRule(iqr, CounterRule{"ZR65536", 1}), std::invalid_argument);
}

TEST_F(Reactions, DeclaredRulesRunOnEveryTick) {
  // The default IQR CPU counts D200, ramps D201 by 10 up to 1000, and copies X0 to Y0.
  plant->addTickRule(iqr, CounterRule{"M32", -1});
  plant->addTickRule(iqr, FollowRule{"D100", "D300", true});
  // After three ticks D200 is 3 and D201 is 30. M32 to M47 act as one 16-bit counter, so three
  // steps of -1 from 0 wrap to 0xFFFD. D300 gets the bits of D100 inverted, 1000 becoming 0xFC17.
  plant->advance(3);
  EXPECT_EQ(plant->tickCount(), 3U);
  EXPECT_EQ(read("D200", 2), (std::vector<uint16_t>{3, 30}));
  EXPECT_EQ(read("Y0", 1), (std::vector<uint16_t>{1}));
  EXPECT_EQ(read("M32", 16), (std::vector<uint16_t>{0xFFFD}));
  EXPECT_EQ(read("D300", 1), (std::vector<uint16_t>{static_cast<uint16_t>(~1000)}));
  // This makes 101 ticks: the ramp reaches 1000 on tick 100, and the next step would pass it.
  plant->advance(98);
  EXPECT_EQ(read("D201", 1), (std::vector<uint16_t>{0}));  // past 1000 the ramp starts again
  plant->writeBlock(iqr, "X0", 1, std::vector<uint16_t>{0});
  plant->advance();
  EXPECT_EQ(read("Y0", 1), (std::vector<uint16_t>{0}));
}

TEST_F(Reactions, TickCallbackAndWriteReactionSeeRuleWrites) {
  std::vector<uint64_t> ticks;
  int counterWrites = 0;
  // The lambdas refer to the two locals above, which are declared first and so outlive both
  // subscriptions.
  const Subscription onTick = plant->onTick([&](Plant&, uint64_t tick) { ticks.push_back(tick); });
  const Subscription onCounter =
      plant->onWrite(iqr, "D200", 1, [&](const WriteEvent&) { ++counterWrites; });
  plant->advance(2);
  EXPECT_EQ(ticks, (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(counterWrites, 2);
}

TEST_F(Reactions, ClockTicksOnItsOwnUntilDestroyed) {
  {
    const Clock clock(plant, std::chrono::milliseconds(1));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline keeps a clock that never ticks from hanging the test; the check on the count
    // then fails.
    while (plant->tickCount() < 3 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The clock is already destroyed here, so no tick may still be under way. The sleep below spans
  // five of its periods.
  const uint64_t stopped = plant->tickCount();
  EXPECT_GE(stopped, 3U);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(plant->tickCount(), stopped);
}

TEST_F(Reactions, SubscriptionOutlivingThePlantIsHarmless) {
  Subscription subscription = plant->onTick([](Plant&, uint64_t) {});
  plant.reset();
  // Resetting must cope with the fixture having let go of the plant. Nothing is expected
  // explicitly; the test fails by crashing.
  subscription.reset();
}

}  // namespace
}  // namespace Morvane::sim
