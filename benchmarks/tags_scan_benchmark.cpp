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

// The fewest calls for the words the tags need, by a search over every way of cutting each
// device's needed words into blocks: a block spans at most maxBlock words and leaves no gap of
// more than maxGap unread words inside; a block spanning 1, 2 or 4 words may instead be an entry
// of a random read (up to maxRandomEntries entries a call). Searched per device: the fewest
// blocks that are not entries, and among those the fewest entries; then the cheaper of that
// (entries packed into random reads) and blocks alone.
struct Bound {
  uint64_t blocksAlone = 0;
  uint64_t blocks = 0;
  uint64_t entries = 0;
};

Bound searchDevice(const std::vector<uint32_t>& words, const tags::PlanRules& rules) {
  const std::size_t n = words.size();
  constexpr uint64_t kNone = UINT64_MAX / 4;
  std::vector<uint64_t> alone(n + 1, kNone);
  std::vector<std::pair<uint64_t, uint64_t>> mixed(n + 1, {kNone, kNone});
  alone[0] = 0;
  mixed[0] = {0, 0};
  for (std::size_t end = 1; end <= n; ++end) {
    // Blocks words[first .. end-1], growing backwards while the rules allow.
    for (std::size_t first = end; first-- > 0;) {
      if (first + 1 < end && words[first + 1] - words[first] - 1 > rules.maxGap) break;
      const uint32_t span = words[end - 1] - words[first] + 1;
      if (span > rules.maxBlock) break;
      alone[end] = std::min(alone[end], alone[first] + 1);
      const bool entry = rules.randomRead && (span == 1 || span == 2 || span == 4);
      const auto candidate = entry ? std::pair{mixed[first].first, mixed[first].second + 1}
                                   : std::pair{mixed[first].first + 1, mixed[first].second};
      mixed[end] = std::min(mixed[end], candidate);
    }
  }
  return {alone[n], mixed[n].first, mixed[n].second};
}

uint64_t fewestCalls(const std::vector<tags::Address>& addresses, const tags::PlanRules& rules) {
  std::map<const tags::DeviceFamily*, std::set<uint32_t>> needed;
  for (const tags::Address& address : addresses) {
    const tags::Window window = tags::windowOf(address);
    for (uint32_t w = 0; w < window.words; ++w) needed[window.family].insert(window.firstWord + w);
  }
  Bound total;
  for (const auto& [family, words] : needed) {
    const Bound bound = searchDevice(std::vector<uint32_t>(words.begin(), words.end()), rules);
    total.blocksAlone += bound.blocksAlone;
    total.blocks += bound.blocks;
    total.entries += bound.entries;
  }
  const uint64_t randomCalls =
      (total.entries + rules.maxRandomEntries - 1) / rules.maxRandomEntries;
  return std::min(total.blocksAlone, total.blocks + randomCalls);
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
