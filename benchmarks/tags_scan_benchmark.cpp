// The scanner's benchmark: 1,000 tags of benchmarks/scenarios/tags_1000.txt scanned on the
// simulated plant with no call delay and with its 5 ms delay fault, beside (a) one block read
// per tag, made by hand through the library, and (b) the fewest calls any packing under the
// same gap and block rules can make, computed here by a search of its own. Prints one table.
//
//   morvane_tags_benchmark SCENARIO_FILE
#include <morvane/com_apartment.h>
#include <morvane/morvane.h>
#include <morvane/sim/in_process_server.h>
#include <morvane/sim/plant.h>
#include <morvane/tags/scanner.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Morvane;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<std::string> readScenario(const char* path) {
  std::ifstream file(path);
  std::vector<std::string> addresses;
  for (std::string line; std::getline(file, line);)
    if (!line.empty() && line[0] != '#') addresses.push_back(line);
  return addresses;
}

// (b), the fewest calls any packing can make, bounded from below by a search of its own over
// every way of cutting each device's needed words into pieces: a block spans at most maxBlock
// words and leaves no gap of more than maxGap unread words inside it; an entry of a random read
// covers up to four words from where it starts, and a random read holds maxRandomEntries
// entries. Priced at 1 a block and `price` an entry, the cheapest cut of a device costs
// g(price); a packing with B blocks and k random reads has at most k x maxRandomEntries entries,
// so B >= sum g(price) - price x k x maxRandomEntries for every price, and its calls B + k are
// at least the best such bound over the prices tried, for the best k.
double cheapestCut(const std::vector<uint32_t>& words, const tags::PlanRules& rules, double price) {
  const std::size_t n = words.size();
  std::vector<double> cost(n + 1, 1e300);
  cost[0] = 0;
  for (std::size_t end = 1; end <= n; ++end) {
    for (std::size_t first = end; first-- > 0;) {
      if (first + 1 < end && words[first + 1] - words[first] - 1 > rules.maxGap) break;
      const uint32_t span = words[end - 1] - words[first] + 1;
      if (span > rules.maxBlock) break;
      cost[end] = std::min(cost[end], cost[first] + 1);
      if (rules.randomRead && span <= 4) cost[end] = std::min(cost[end], cost[first] + price);
    }
  }
  return cost[n];
}

uint64_t fewestCalls(const std::vector<tags::Address>& addresses, const tags::PlanRules& rules) {
  std::map<const tags::DeviceFamily*, std::set<uint32_t>> needed;
  for (const tags::Address& address : addresses) {
    const tags::Window window = tags::windowOf(address);
    for (uint32_t w = 0; w < window.words; ++w) needed[window.family].insert(window.firstWord + w);
  }
  std::vector<std::vector<uint32_t>> devices;
  std::size_t words = 0;
  for (const auto& [family, set] : needed) {
    devices.emplace_back(set.begin(), set.end());
    words += set.size();
  }
  const auto total = [&](double price) {
    double sum = 0;
    for (const auto& device : devices) sum += cheapestCut(device, rules, price);
    return sum;
  };
  std::vector<std::pair<double, double>> priced;  // price, sum g(price)
  for (int step = 0; step <= 400; ++step) {
    const double price = step / 400.0;
    priced.emplace_back(price, total(price));
  }
  const double blocksAlone = total(1e9);
  uint64_t best = static_cast<uint64_t>(std::llround(blocksAlone));
  const uint64_t capacity = rules.maxRandomEntries;
  for (uint64_t k = 1; k <= words / capacity + 1 && rules.randomRead; ++k) {
    double bound = 0;
    for (const auto& [price, sum] : priced)
      bound = std::max(bound, sum - price * static_cast<double>(k * capacity));
    best = std::min(best, k + static_cast<uint64_t>(std::ceil(bound - 1e-9)));
  }
  return best;
}

// (a): one block read per tag through the library, for one scan.
std::chrono::nanoseconds oneCallPerTag(const std::vector<tags::Address>& addresses) {
  std::unique_ptr<MRVCommunicationW> communication;
  std::unique_ptr<MRVDeviceBlockW> block;
  MRVCommunicationW::CreateCommunicationW(communication);
  MRVDeviceBlockW::CreateDeviceBlockW(block);
  ECMOPEN open;
  open.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
  communication->Open(open);
  block->Attach(*communication);
  std::vector<uint64_t> row;
  const auto started = Clock::now();
  for (const tags::Address& address : addresses) {
    const tags::Window window = tags::windowOf(address);
    const bool bits = address.onBitDevice();
    const std::string name =
        tags::deviceName(*address.family, bits ? window.firstWord * 16 : window.firstWord);
    block->ReadDirect(window.words, String(name.begin(), name.end()), row, bits);
  }
  const auto took = Clock::now() - started;
  block->Detach();
  communication->Close();
  return took;
}

struct ScanFigures {
  double callsPerScan;
  double scanMs;
  double ownMs;  // the scan less its calls: planning's placement, decoding, change detection
};

ScanFigures scanWith(const std::vector<std::string>& texts, std::chrono::milliseconds period,
                     uint64_t scans) {
  tags::ScannerOptions options;
  options.connection.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
  tags::Scanner scanner(options);
  const tags::GroupId group = scanner.addGroup(period);
  for (const std::string& text : texts) scanner.add(text, group);
  scanner.subscribeGroup(group, {}, [](const tags::Change&) {});
  scanner.start();
  // The first scan (opening, first deliveries of every tag) is left out.
  while (scanner.statistics().scans < 1) std::this_thread::sleep_for(1ms);
  const tags::Statistics first = scanner.statistics();
  while (scanner.statistics().scans < first.scans + scans) std::this_thread::sleep_for(1ms);
  scanner.stop();
  const tags::Statistics last = scanner.statistics();
  const auto count = static_cast<double>(last.scans - first.scans);
  const auto ms = [&](std::chrono::nanoseconds t) {
    return static_cast<double>(t.count()) / 1e6 / count;
  };
  return {static_cast<double>(last.calls - first.calls) / count, ms(last.scanTime - first.scanTime),
          ms((last.scanTime - first.scanTime) - (last.callTime - first.callTime))};
}

// How long a tag added while the scanner runs waits for its first value, at a period of 100 ms.
double firstValueMs(const std::vector<std::string>& texts) {
  tags::ScannerOptions options;
  options.connection.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
  tags::Scanner scanner(options);
  const tags::GroupId group = scanner.addGroup(100ms);
  for (const std::string& text : texts) scanner.add(text, group);
  scanner.start();
  while (scanner.statistics().scans < 2) std::this_thread::sleep_for(1ms);
  const auto added = Clock::now();
  const tags::TagId tag = scanner.add("D9000:f32", group);
  while (!scanner.reading(tag).good()) std::this_thread::sleep_for(100us);
  return std::chrono::duration<double, std::milli>(Clock::now() - added).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: morvane_tags_benchmark SCENARIO_FILE\n");
    return 2;
  }
  const ComApartment com;
  auto plant = sim::Plant::makeDefault();
  sim::InProcessServer server(plant);
  plant->setBusyReplies(0);
  const std::vector<std::string> texts = readScenario(argv[1]);
  std::vector<tags::Address> addresses;
  for (const std::string& text : texts) addresses.push_back(tags::parseAddress(text));
  const tags::PlanRules rules;
  const tags::Plan plan(addresses, rules);
  const uint64_t bound = fewestCalls(addresses, rules);

  std::printf("scan of %zu tags (gap %u, block %u, random read of %u entries)\n\n", texts.size(),
              rules.maxGap, rules.maxBlock, rules.maxRandomEntries);
  std::printf(
      "| delay | calls a scan | (a) one call per tag | (b) fewest calls | scan time | "
      "(a) time | calls x delay | own time a scan |\n|---|---|---|---|---|---|---|---|\n");
  for (const auto delay : {0ms, 5ms}) {
    plant->setCallDelay(delay);
    const ScanFigures figures = scanWith(texts, 1ms, delay == 0ms ? 200 : 10);
    const double oneByOne =
        std::chrono::duration<double, std::milli>(oneCallPerTag(addresses)).count();
    std::printf(
        "| %lld ms | %.0f (plan: %zu) | %zu | %llu | %.3f ms | %.1f ms | %.1f ms | %.3f ms |\n",
        static_cast<long long>(delay.count()), figures.callsPerScan, plan.calls().size(),
        addresses.size(), static_cast<unsigned long long>(bound), figures.scanMs, oneByOne,
        figures.callsPerScan * static_cast<double>(delay.count()), figures.ownMs);
  }
  plant->setCallDelay(0ms);
  std::printf("\nfirst value of a tag added while scanning at a period of 100 ms: %.1f ms\n",
              firstValueMs(texts));
  return plan.calls().size() == bound ? 0 : 1;
}
