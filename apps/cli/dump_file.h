// The file that `dump` writes and `restore` reads back: a range of device memory, as JSON.
//
//   {"format": "morvane-dump", "version": 1, "device": "D100", "bitDevice": false,
//    "elements": [1, 2, 3]}
//
// The count is the number of elements; each element is one element of the block read, as the
// server gave it: a 16-bit word of the device (a word, or 16 points of a bit device), so 0 to
// 65535. The keys are these five and no others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>
#include <vector>

namespace Morvane::cli {

struct DumpFile {
  // The most elements a dump file holds, and the longest device name.
  static constexpr std::size_t kMaxElements = 1048576;
  static constexpr std::size_t kMaxDeviceName = 32;

  std::string device;
  bool bitDevice = false;
  std::vector<uint64_t> elements;

  std::string toJson() const;
  // Reads a dump file from source as it parses, so memory stays within the limits above
  // whatever the file holds. Throws UsageError "ORIGIN:LINE:COLUMN: what is wrong" at the first
  // value that is wrong: not JSON, another format, an unknown, duplicate, missing or mistyped
  // key, an element past 65535, no elements, more than kMaxElements, a device name longer than
  // kMaxDeviceName, or a value (or the blank space after it) longer than 4096 characters.
  static DumpFile read(std::streambuf& source, const std::string& origin);
  static DumpFile fromJson(const std::string& text, const std::string& origin);
};

}  // namespace Morvane::cli
