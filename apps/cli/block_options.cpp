// Checking a block's arguments before anything is sent.
#include "block_options.h"

#include "arguments.h"
#include "failure.h"

namespace Morvane::cli {

void BlockArgs::addDeviceAndCount(CLI::App& command) {
  command.add_option("DEVICE", device, "First device, as the server names it (D100, M0)")
      ->required();
  addWhole(command, "COUNT", count, 0, UINT32_MAX,
           "Number of elements (with --bit: of 16-point words)")
      ->required();
}

void BlockArgs::addForm(CLI::App& command, Options& options, bool withType) {
  if (withType) {
    addChoice(command, "--type,-t", valueTypeNames(), type, "type",
              "How elements are shown and typed: " + choiceList(valueTypeNames()) + " (raw)")
        ->type_name("TYPE");
  }
  command.add_flag("--bit", bitDevice, "Bit-device form: each element holds 16 points");
  addWidth(command, width);
  addClassOption(command, options);
}

void addWidth(CLI::App& command, uint32_t& width) {
  static const std::map<std::string, uint32_t> widths{{"32", 32}, {"64", 64}};
  addChoice(command, "--width", widths, width, "element width",
            "Element width of the ANSI class: 32 or 64 bits")
      ->type_name("BITS");
}

BlockForm BlockArgs::form(const Options& options) const {
  BlockForm chosen;
  chosen.bitDevice = bitDevice;
  if (options.ansi) {
    if (bitDevice) throw UsageError("--bit needs the Unicode class: leave out --ansi");
    chosen.width = width == 0 ? 32 : width;
  } else {
    if (width == 32) throw UsageError("--width 32 needs the ANSI class: add --ansi");
    chosen.width = 64;
  }
  return chosen;
}

void BlockArgs::checkCount() const {
  if (count == 0) throw UsageError("COUNT must be at least 1");
  const uint32_t step = elementsPerValue(type);
  if (step > 1 && count % step != 0)
    throw UsageError("type " + typeName(type) + " takes " + std::to_string(step) +
                     " elements a value: COUNT must be a multiple of " + std::to_string(step));
}

uint64_t BlockArgs::maxRaw(const Options& options) {
  // The ANSI class's server elements are 32 bits wide whatever the caller's width; its 64-bit
  // write would drop the upper half unchecked, so such a value is refused here.
  return options.ansi ? UINT32_MAX : UINT64_MAX;
}

}  // namespace Morvane::cli
