// The arguments of a block read or write: the first device, the count, how elements are shown,
// the bit-device form and the element width, checked against the class they go through.
#pragma once

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

#include "command.h"
#include "values.h"

namespace Morvane::cli {

struct BlockArgs {
  std::string device;
  uint32_t count = 0;
  ValueType type = ValueType::Raw;
  bool bitDevice = false;
  uint32_t width = 0;  // 0: the class's own (64 bits; 32 for --ansi)

  void addDeviceAndCount(CLI::App& command);
  // --bit, --width and --ansi; --type as well when withType.
  void addForm(CLI::App& command, Options& options, bool withType);
  // The form for the class the options choose; a UsageError for a form it does not have.
  BlockForm form(const Options& options) const;
  // At least 1, and a whole number of values of the type.
  void checkCount() const;
  // The largest element the class carries.
  static uint64_t maxRaw(const Options& options);
};

// --width: 32 or 64.
void addWidth(CLI::App& command, uint32_t& width);

}  // namespace Morvane::cli
