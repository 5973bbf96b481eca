// The checks that every plant description passes, from a scenario file or from code.
#include <algorithm>
#include <set>

#include "morvane/sim/scenario_error.h"
#include "scenario.h"

namespace Morvane::sim::scenario {

namespace {
// What one plant may hold in all, so that a scenario cannot ask for more memory than a test
// machine has.
constexpr uint64_t maxCellsPerDevice = 1U << 20;
// Sixteen devices of the largest size fill a plant exactly (16 x 1048576 = 16777216), and both
// limits let the exact value pass.
constexpr uint64_t maxCellsPerPlant = 1U << 24;

// Bytes from 0x80 up fail whether char is signed or not: signed, they are negative and miss the
// lower bound; unsigned, they miss the upper one. An empty text passes.
bool printableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Code points of a UTF-8 text, or none when it is not UTF-8.
std::optional<std::size_t> characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the sequence: 0xC3 >> 5 is 6, so "é" (C3 A9) takes two
    // bytes and counts once. A continuation byte in lead position gives 0.
    const std::size_t length = lead < 0x80       ? 1
                               : lead >> 5 == 6  ? 2
                               : lead >> 4 == 14 ? 3
                               : lead >> 3 == 30 ? 4
                                                 : 0;
    // Has to come before the loop below, which reads up to the sequence's last byte; a text cut in
    // the middle of a character ends here.
    if (length == 0 || i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return std::nullopt;
    }
    i += length;
  }
  return count;
}

void checkAscii(const std::string& text, std::size_t min, std::size_t max, const std::string& path,
                const Locator& at) {
  // Both bounds are inclusive. Counting bytes is enough, because a text with multi-byte characters
  // fails printableAscii() anyway.
  if (text.size() < min || text.size() > max || !printableAscii(text)) {
    at.fail(path, "expected " + std::string(min > 0 ? "" : "at most ") +
                      (min > 0 ? std::to_string(min) + " to " : "") + std::to_string(max) +
                      " printable ASCII characters");
  }
}

// Counts characters, not bytes: a label of ten three-byte characters is 30 bytes long and passes a
// max of 10. An absent text passes too.
void checkText(const std::optional<std::string>& text, std::size_t max, const std::string& path,
               const Locator& at) {
  if (!text) return;
  const auto length = characters(*text);
  // A NUL is valid UTF-8 and characters() counts it like any other, so it needs its own search.
  if (!length || *length > max || text->find('\0') != std::string::npos) {
    at.fail(path, "expected a UTF-8 text of at most " + std::to_string(max) + " characters");
  }
}

void checkUnits(const CpuDescription& cpu, const std::string& path, const Locator& at) {
  // Slots must differ within one CPU only: the set starts empty on each call, so two CPUs may both
  // use slot 0.
  std::set<int32_t> slots;
  for (std::size_t j = 0; j < cpu.units.size(); ++j) {
    const UnitDescription& unit = cpu.units[j];
    const std::string unitPath = path + "/units/" + std::to_string(j);
    if (unit.slot < 0 || unit.slot > 63)
      at.fail(unitPath + "/slot", "expected a slot from 0 to 63");
    if (!slots.insert(unit.slot).second) {
      at.fail(unitPath + "/slot", "expected a slot that no other unit of the CPU takes");
    }
    checkAscii(unit.model, 1, 17, unitPath + "/model", at);
    checkAscii(unit.productNumber, 0, 16, unitPath + "/productNumber", at);
    checkAscii(unit.serialNumber, 0, 16, unitPath + "/serialNumber", at);
  }
}

// `cells` is the running total for the plant. check() starts it at 0 and hands it from CPU to CPU,
// so the error falls on the CPU that takes the sum over the limit.
void checkCpu(const CpuDescription& cpu, const std::string& path, const Locator& at,
              uint64_t& cells) {
  checkAscii(cpu.id, 1, 32, path + "/id", at);
  checkAscii(cpu.model, 1, 16, path + "/model", at);
  checkAscii(cpu.productNumber, 0, 16, path + "/productNumber", at);
  checkText(cpu.label, 10, path + "/label", at);
  checkText(cpu.comment, 64, path + "/comment", at);
  checkUnits(cpu, path, at);
  for (const auto& [code, size] : cpu.deviceSizes) {
    if (size == 0 || size > maxCellsPerDevice) {
      at.fail(path + "/deviceSizes/" + std::string(deviceInfo(code).name),
              "expected a size from 1 to " + std::to_string(maxCellsPerDevice));
    }
  }
  // The merged sizes, not the overrides alone, count toward the plant and bound the memory and the
  // rules, so a CPU without overrides still uses up cells.
  const auto sizes = deviceSizes(cpu);
  for (const auto& [code, size] : sizes) cells += size;
  if (cells > maxCellsPerPlant) {
    at.fail(path + "/deviceSizes", "expected devices of at most " +
                                       std::to_string(maxCellsPerPlant) +
                                       " cells in all the plant");
  }
  checkMemory(cpu.memory, sizes, path + "/memory", at);
  for (std::size_t j = 0; j < cpu.tickRules.size(); ++j) {
    checkRule(cpu.tickRules[j], sizes, path + "/rules/" + std::to_string(j), at);
  }
}

void checkFaults(const FaultSettings& faults, const Locator& at) {
  for (std::size_t j = 0; j < faults.faults.size(); ++j) {
    const Fault& fault = faults.faults[j];
    const std::string path = "/faults/rules/" + std::to_string(j);
    // Two equal booleans mean that both or neither are given. Result 0 without a malformation is
    // true == true and fails; result 5 alone is false == true and passes.
    if ((fault.result == 0) == (fault.malformation == Malformation::None)) {
      at.fail(path, R"(expected either a non-zero "result" or "malformed")");
    }
    if (fault.malformation != Malformation::None &&
        malformedOperation(fault.malformation) != fault.operation) {
      at.fail(path + "/malformed",
              "expected the operation " +
                  std::string(operationName(malformedOperation(fault.malformation))) +
                  " for this malformation");
    }
    if (fault.fromCall == 0) at.fail(path + "/fromCall", "expected a call number from 1");
  }
}
// The range that a rule touches, checked against the CPU's devices.
void checkRuleDevice(const std::string& name, bool wholeWord,
                     const std::map<DeviceCode, uint32_t>& sizes, const std::string& path,
                     const Locator& at) {
  const ParsedDevice parsed = parseDeviceName(name);
  if (parsed.result != 0) at.fail(path, "expected a device name such as D100 or X1F");
  const bool bit = deviceInfo(parsed.address.code).kind == DeviceKind::Bit;
  // A counter or ramp takes a whole word, which on a bit device is 16 points in a row. With 8192
  // points, start 8176 passes (8176 + 16 = 8192) and 8177 fails. The 64-bit `count` keeps the sum
  // from wrapping.
  const uint64_t count = bit && wholeWord ? 16 : 1;
  if (parsed.address.start + count > sizes.at(parsed.address.code)) {
    at.fail(path, "expected a device inside the CPU's " +
                      std::string(deviceInfo(parsed.address.code).name) + " (" +
                      std::to_string(sizes.at(parsed.address.code)) + " " +
                      (bit ? "points" : "words") + ")");
  }
}

}  // namespace

// Each path ends in the key that holds the device in the scenario form, so a FollowRule's source
// is reported at "copy" and its target at "to".
void checkRule(const TickRule& rule, const std::map<DeviceCode, uint32_t>& sizes,
               const std::string& path, const Locator& at) {
  if (const auto* counter = std::get_if<CounterRule>(&rule)) {
    checkRuleDevice(counter->device, true, sizes, path + "/counter", at);
  } else if (const auto* ramp = std::get_if<RampRule>(&rule)) {
    checkRuleDevice(ramp->device, true, sizes, path + "/ramp", at);
    if (ramp->from > ramp->to) at.fail(path + "/to", "expected a value not below \"from\"");
    if (ramp->step == 0) at.fail(path + "/step", "expected a step of at least 1");
  } else if (const auto* follow = std::get_if<FollowRule>(&rule)) {
    checkRuleDevice(follow->source, false, sizes, path + "/copy", at);
    checkRuleDevice(follow->target, false, sizes, path + "/to", at);
  }
}

// The last return stands after the switch, so a value outside the three cases also gets 4097.
int32_t seriesDefaultCpuType(Series series) {
  switch (series) {
    case Series::Q:
      return 34;
    case Series::L:
      return 161;
    case Series::IQR:
      break;
  }
  return 4097;
}

// The result has an entry for every device of deviceTable(). The checks rely on that: they look
// sizes up with at(), which throws std::out_of_range for a missing code.
std::map<DeviceCode, uint32_t> deviceSizes(const CpuDescription& cpu) {
  std::map<DeviceCode, uint32_t> sizes;
  for (const DeviceInfo& info : deviceTable()) {
    const auto size = cpu.deviceSizes.find(info.code);
    sizes[info.code] = size == cpu.deviceSizes.end() ? info.defaultSize : size->second;
  }
  return sizes;
}

void checkMemory(const MemoryImage& image, const std::map<DeviceCode, uint32_t>& sizes,
                 const std::string& path, const Locator& at) {
  for (const auto& [name, run] : image) {
    const std::string runPath = path + "/" + pathElement(name);
    const ParsedDevice parsed = parseDeviceName(name);
    if (parsed.result != 0) {
      at.fail(runPath, "unknown device name \"" + name + "\"; expected a name such as D100 or X1F",
              true);
    }
    const DeviceInfo& info = deviceInfo(parsed.address.code);
    const uint32_t size = sizes.at(parsed.address.code);
    // Summed in 64 bits, so a start near the top of 32 bits cannot wrap round to a small number.
    // An empty run passes as long as its start is not beyond `size`.
    if (uint64_t{parsed.address.start} + run.size() > size) {
      // At the first value past the device's end.
      const uint32_t inside = parsed.address.start < size ? size - parsed.address.start : 0;
      // With size 100, start 98 and five values, 98 + 5 = 103 is over, `inside` is 2 and the error
      // stands at index 2, the value meant for 100. A start past the end gives index 0.
      at.fail(runPath + "/" + std::to_string(inside),
              "expected values inside the CPU's " + std::string(info.name) + " (" +
                  std::to_string(size) + (info.kind == DeviceKind::Bit ? " points)" : " words)"));
    }
    // Cells are read as 16-bit numbers for either kind of device, so a bit device's run needs this
    // narrower test. Each value is one point, not a packed word.
    if (info.kind == DeviceKind::Bit) {
      for (std::size_t i = 0; i < run.size(); ++i) {
        if (run[i] > 1)
          at.fail(runPath + "/" + std::to_string(i), "expected a point value, 0 or 1");
      }
    }
  }
}

void check(const PlantDescription& description, const Locator& at) {
  if (description.cpus.empty()) at.fail("/cpus", "expected at least one CPU");
  // Ids, addresses and ports are unique over the whole plant, so these sets live outside the loop.
  // A duplicate is reported on the later CPU.
  std::set<std::string> ids;
  std::set<std::array<uint8_t, 4>> addresses;
  std::set<uint16_t> ports;
  bool usb = false;
  uint64_t cells = 0;
  for (std::size_t i = 0; i < description.cpus.size(); ++i) {
    const CpuDescription& cpu = description.cpus[i];
    const std::string path = "/cpus/" + std::to_string(i);
    checkCpu(cpu, path, at, cells);
    if (!ids.insert(cpu.id).second) at.fail(path + "/id", "expected an id that no other CPU has");
    if (cpu.ipAddress && !addresses.insert(*cpu.ipAddress).second) {
      at.fail(path + "/ip", "expected an address that no other CPU has");
    }
    // This is the test that refuses port 0, for a file as well as for a description from code.
    if (cpu.slmpPort && *cpu.slmpPort == 0) {
      at.fail(path + "/slmpPort", "expected an integer from 1 to 65535");
    }
    if (cpu.slmpPort && !ports.insert(*cpu.slmpPort).second) {
      at.fail(path + "/slmpPort", "expected a port that no other CPU has");
    }
    if (cpu.usb && usb) at.fail(path + "/usb", "expected at most one CPU on USB");
    usb = usb || cpu.usb;
  }
  checkFaults(description.faults, at);
  if (description.clockPeriod.count() < 0 || description.clockPeriod.count() > 60000) {
    at.fail("/clock/periodMs", "expected an integer from 0 to 60000");
  }
}

}  // namespace Morvane::sim::scenario
