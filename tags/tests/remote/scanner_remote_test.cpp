// The scanner through the agent (64-bit, Morvane::remote): the agent hosts a plant whose every
// connection drops after its 40th call (dropping_plant.json), so the scanner reads typed tags,
// writes, and reopens its connection over and over, all through the agent.
#include <gtest/gtest.h>

#include <morvane/agent.h>
#include <morvane/tags/scanner.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
#define MORVANE_TEST_PID _getpid
#else
#include <unistd.h>
#define MORVANE_TEST_PID getpid
#endif

namespace Morvane::tags {
namespace {

using namespace std::chrono_literals;

// An endpoint of this process's own, so that no other test or run shares its agent.
const bool endpointChosen = [] {
  AgentOptions options;
  options.endpoint = "tags-test-" + std::to_string(MORVANE_TEST_PID());
  setAgentOptions(options);
  return true;
}();

ScannerOptions options() {
  ScannerOptions chosen;
  chosen.connection.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
  chosen.firstRetry = 10ms;
  chosen.longestRetry = 40ms;
  return chosen;
}

bool waitFor(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TEST(ScannerThroughTheAgent, ReadsWritesAndComesBackAfterDrops) {
  ASSERT_TRUE(endpointChosen);
  Scanner scanner(options());
  const GroupId group = scanner.addGroup(5ms);
  const TagId words = scanner.add("D0:u16[4]", group);
  const TagId wide = scanner.add("ZR0:u32", group);
  const TagId points = scanner.add("M0:bit[4]", group);
  const TagId input = scanner.add("X10", group);
  const TagId setpoint = scanner.add("D100:f32", group);
  scanner.start();
  const auto good = [&] {
    for (TagId tag : {words, wide, points, input, setpoint})
      if (!scanner.reading(tag).good()) return false;
    return true;
  };
  ASSERT_TRUE(waitFor(good));
  EXPECT_EQ(scanner.reading(words).values,
            (std::vector<Value>{uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{4}}));
  EXPECT_EQ(scanner.reading(wide).values, std::vector<Value>{uint64_t{42}});
  EXPECT_EQ(scanner.reading(points).values,
            (std::vector<Value>{uint64_t{1}, uint64_t{0}, uint64_t{1}, uint64_t{1}}));
  EXPECT_EQ(scanner.reading(input).values, std::vector<Value>{uint64_t{1}});
  // A write may meet a dropped connection: it says so, and a later one goes through.
  WriteResult written{0, "not written yet", false, {}};
  for (int attempt = 0; attempt < 20 && !written.ok(); ++attempt)
    written = scanner.write(setpoint, 2.5, true).get();
  EXPECT_TRUE(written.ok()) << written.error;
  EXPECT_EQ(written.readBack, std::vector<Value>{2.5});
  // The plant drops every connection after 40 calls: the scanner reopens it, and the tags come
  // back good with the values the plant holds.
  ASSERT_TRUE(waitFor([&] { return scanner.statistics().reconnects >= 3; }));
  ASSERT_TRUE(waitFor(good));
  EXPECT_EQ(scanner.reading(setpoint).values, std::vector<Value>{2.5});
  EXPECT_GE(scanner.statistics().failedCalls, 3U);
  const auto before = std::chrono::steady_clock::now();
  scanner.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_FALSE(scanner.connected());
}

TEST(ScannerThroughTheAgent, BadInputAtAddIsRefusedBeforeAnyCall) {
  Scanner scanner(options());
  const GroupId group = scanner.addGroup(5ms);
  EXPECT_THROW(scanner.add("D0:x16", group), AddressError);
  EXPECT_THROW(scanner.add("ZR65535:u32", group), AddressError);
  EXPECT_TRUE(scanner.plan(group).tags.empty());
}

}  // namespace
}  // namespace Morvane::tags
