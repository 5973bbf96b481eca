// The scan benchmark through the agent (64-bit, Morvane::remote): the 1,000 tags of
// benchmarks/scenarios/tags_1000.txt scanned on a plant that the agent hosts
// (MORVANE_AGENT_SIM: plant_no_delay.json or plant_delay_5ms.json). Prints one table row.
//
//   MORVANE_AGENT_SIM=PLANT morvane_tags_remote_benchmark SCENARIO_FILE DELAY_MS
#include <morvane/agent.h>
#include <morvane/tags/scanner.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
#define MORVANE_BENCH_PID _getpid
#else
#include <unistd.h>
#define MORVANE_BENCH_PID getpid
#endif

using namespace Morvane;
using namespace std::chrono_literals;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: morvane_tags_remote_benchmark SCENARIO_FILE DELAY_MS\n");
    return 2;
  }
  AgentOptions agent;
  agent.endpoint = "tags-bench-" + std::to_string(MORVANE_BENCH_PID());
  setAgentOptions(agent);
  std::ifstream file(argv[1]);
  std::vector<std::string> texts;
  for (std::string line; std::getline(file, line);)
    if (!line.empty() && line[0] != '#') texts.push_back(line);
  tags::ScannerOptions options;
  options.connection.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
  tags::Scanner scanner(options);
  const tags::GroupId group = scanner.addGroup(1ms);
  for (const std::string& text : texts) scanner.add(text, group);
  scanner.subscribeGroup(group, {}, [](const tags::Change&) {});
  scanner.start();
  const uint64_t scans = std::stoi(argv[2]) == 0 ? 200 : 10;
  while (scanner.statistics().scans < 1) std::this_thread::sleep_for(1ms);
  const tags::Statistics first = scanner.statistics();
  while (scanner.statistics().scans < first.scans + scans) std::this_thread::sleep_for(1ms);
  scanner.stop();
  const tags::Statistics last = scanner.statistics();
  const auto count = static_cast<double>(last.scans - first.scans);
  const auto ms = [&](std::chrono::nanoseconds t) {
    return static_cast<double>(t.count()) / 1e6 / count;
  };
  const double calls = static_cast<double>(last.calls - first.calls) / count;
  std::printf("| %s ms | %zu | %.0f | %.3f ms | %.1f ms | %.3f ms | %llu |\n", argv[2],
              texts.size(), calls, ms(last.scanTime - first.scanTime), calls * std::stod(argv[2]),
              ms((last.scanTime - first.scanTime) - (last.callTime - first.callTime)),
              static_cast<unsigned long long>(last.failedCalls - first.failedCalls));
  return last.failedCalls == first.failedCalls ? 0 : 1;
}
