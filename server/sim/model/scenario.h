// Scenario files: reading a plant's description from JSON and writing it back, and the checks
// that every description passes, from a file or from code.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json_document.h"
#include "morvane/sim/description.h"

namespace Morvane::sim::scenario {

// A scenario text as a description; a bad text throws ScenarioError at the offending value.
PlantDescription read(std::string_view text, std::string_view origin);
// A description as a scenario text (two-space indented).
std::string write(const PlantDescription& description);

// Throws ScenarioError, through `at`, for anything in `description` that no plant can hold. The
// paths are those of the scenario form ("/cpus/0/units/1/slot").
void check(const PlantDescription& description, const Locator& at);

// Saved memory: {"cpu id": {"D0": [...], ...}, ...}, with its positions.
struct MemoryFile {
  std::vector<std::pair<std::string, MemoryImage>> cpus;
  JsonDocument document;
};
MemoryFile readMemory(std::string_view text, std::string_view origin);
// Checks one CPU's image against its device sizes; `path` is where the image stands.
void checkMemory(const MemoryImage& image, const std::map<DeviceCode, uint32_t>& sizes,
                 const std::string& path, const Locator& at);
// Checks a tick rule's devices against the CPU's device sizes.
void checkRule(const TickRule& rule, const std::map<DeviceCode, uint32_t>& sizes,
               const std::string& path, const Locator& at);
std::string writeMemory(const std::vector<std::pair<std::string, MemoryImage>>& cpus);

// The device sizes of a CPU: the table's defaults with the description's overrides.
std::map<DeviceCode, uint32_t> deviceSizes(const CpuDescription& cpu);
// The series' default CPU type code (4097, 34, 161).
int32_t seriesDefaultCpuType(Series series);

std::string formatIp(const std::array<uint8_t, 4>& address);

}  // namespace Morvane::sim::scenario
