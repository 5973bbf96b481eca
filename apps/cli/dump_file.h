// The file that `dump` writes and `restore` reads back: a range of device memory, as JSON.
//
//   {"format": "morvane-dump", "version": 1, "device": "D100", "bitDevice": false,
//    "elements": [1, 2, 3]}
//
// The count is the number of elements; each element is one element of the block read, as the
// server gave it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Morvane::cli {

struct DumpFile {
  std::string device;
  bool bitDevice = false;
  std::vector<uint64_t> elements;

  std::string toJson() const;
  // Throws UsageError naming origin (the file) and what is wrong: not JSON, another format,
  // a missing or mistyped field, no elements.
  static DumpFile fromJson(const std::string& text, const std::string& origin);
};

}  // namespace Morvane::cli
