// watch over typed addresses: the tags library's scanner reads them every interval on its own
// thread and connection, and the tool prints what it delivers, with each tag's quality, so a lost
// connection shows as bad and its return as good again.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "command.h"

namespace Morvane::cli {

enum class WatchFormat { Table, JsonLines, Csv };

struct TagWatch {
  std::vector<std::string> addresses;
  std::chrono::milliseconds interval{1000};
  uint32_t rounds = 0;  // scans to print; 0: until stopped
  bool changesOnly = false;
  WatchFormat format = WatchFormat::Table;
};

void runTagWatch(Context& context, const TagWatch& watch);

}  // namespace Morvane::cli
