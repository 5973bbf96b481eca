// The scanner suites' fixture: the default simulated plant registered in this process, the
// scanner's options for its first CPU, memory set straight in the plant, and a bounded wait.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <morvane/com_apartment.h>
#include <morvane/sim/in_process_server.h>
#include <morvane/sim/plant.h>
#include <morvane/tags/scanner.h>

namespace Morvane::tags {

using namespace std::chrono_literals;

class ScannerTest : public ::testing::Test {
 public:
  ~ScannerTest() override { EXPECT_EQ(sim::InProcessServer::liveObjects(), 0U); }

 protected:
  ScannerTest() : plant_(sim::Plant::makeDefault()), server_(plant_) {}

  sim::Plant& plant() { return *plant_; }

  // The IQR CPU at 192.168.3.39, quick retries.
  static ScannerOptions options() {
    ScannerOptions chosen;
    chosen.connection.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
    chosen.firstRetry = 10ms;
    chosen.longestRetry = 40ms;
    return chosen;
  }

  // Words (of a word device) or 16-point words (of a bit device) from `device` on.
  void set(const std::string& device, const std::vector<uint16_t>& words) {
    const bool bits = device[0] == 'M' || device[0] == 'X';
    const auto count = static_cast<uint32_t>(words.size() * (bits ? 16 : 1));
    ASSERT_EQ(plant_->writeBlock(0, device, count, std::span<const uint16_t>(words)), 0);
  }
  // The word (of a word device) or 16 points (of a bit device) from `device` on.
  uint16_t word(const std::string& device) {
    const bool bits = device[0] == 'M' || device[0] == 'X';
    std::vector<uint16_t> one(1);
    EXPECT_EQ(plant_->readBlock(0, device, bits ? 16 : 1, std::span<uint16_t>(one)), 0);
    return one[0];
  }

  // Waits up to 10 s for `done`; false when it never came.
  static bool waitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  static bool allGood(const Scanner& scanner, const std::vector<TagId>& tags) {
    return std::ranges::all_of(tags, [&](TagId tag) { return scanner.reading(tag).good(); });
  }
  // Waits for `scans` more scans to end.
  static bool scansPass(const Scanner& scanner, uint64_t scans) {
    const uint64_t from = scanner.statistics().scans;
    return waitFor([&] { return scanner.statistics().scans >= from + scans; });
  }

 private:
  ComApartment apartment_;
  std::shared_ptr<sim::Plant> plant_;
  sim::InProcessServer server_;
};

}  // namespace Morvane::tags
