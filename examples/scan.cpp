// Scanning tags: typed addresses read on a period over one connection the scanner keeps, their
// changes delivered into a queue, and a typed write with its read back.
#include <morvane/com_apartment.h>
#include <morvane/tags/scanner.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace Morvane;
using namespace std::chrono_literals;

// A value as people read it.
std::string shown(const tags::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* real = std::get_if<double>(&value)) return std::to_string(*real);
  if (const auto* number = std::get_if<int64_t>(&value)) return std::to_string(*number);
  return std::to_string(std::get<uint64_t>(value));
}

int main() {
  ComApartment com;  // this thread's own use of the library, if any; the scanner sets up its own
  if (com.result() < 0) return 1;

  tags::ScannerOptions options;  // TCP/IP to 192.168.3.39, port 5007
  options.connection.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
  tags::Scanner scanner(options);
  const tags::GroupId fast = scanner.addGroup(100ms);
  std::map<tags::TagId, std::string> names;
  for (const char* address : {"D0:u16[4]", "D100", "M0:bit[4]", "W0", "ZR0:u32", "D300:f32"})
    names[scanner.add(address, fast)] = address;
  // Every change of value or quality of the group's tags goes into the queue.
  scanner.subscribeGroup(fast, {}, nullptr);
  // The calls of one scan: here one random read of the four kinds holds them all.
  std::printf("plan: %s", scanner.plan(fast).plan.text().c_str());
  scanner.start();

  // The first value of every tag.
  std::map<tags::TagId, tags::Reading> first;
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (first.size() < names.size() && std::chrono::steady_clock::now() < until) {
    for (const tags::Change& change : scanner.takeChanges(100ms))
      if (change.reading.good()) first.emplace(change.tag, change.reading);
  }
  for (const auto& [tag, reading] : first) {
    std::string values;
    for (const tags::Value& value : reading.values) values += " " + shown(value);
    std::printf("%s =%s\n", names[tag].c_str(), values.c_str());
  }

  // A typed write between two scans, read back.
  const tags::TagId setpoint = scanner.add("D300:f32", fast);
  const tags::WriteResult written = scanner.write(setpoint, 2.5, true).get();
  std::printf("write D300:f32 = 2.5: %s, read back %s\n",
              written.ok() ? "ok" : written.error.c_str(),
              written.readBack.empty() ? "-" : shown(written.readBack[0]).c_str());

  scanner.stop();  // the connection is closed and every object released
  const tags::Statistics statistics = scanner.statistics();
  std::printf("%s\n", statistics.failedCalls == 0 ? "no call failed" : "a call failed");
  return first.size() == names.size() && written.ok() ? 0 : 1;
}
