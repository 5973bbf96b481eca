// Scenario files: a plant's description, and saved memory, written as JSON.
#include <cstdio>

#include "scenario.h"

namespace Morvane::sim::scenario {

namespace {
using nlohmann::ordered_json;

std::string formatMac(const std::array<uint8_t, 6>& address) {
  // Room for 17 characters and the closing NUL. A uint8_t takes exactly two digits with %02X, so
  // the text fits, and parseMac() reads this form back.
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1],
                address[2], address[3], address[4], address[5]);
  return text;
}

std::string_view seriesName(Series series) {
  switch (series) {
    case Series::Q:
      return "Q";
    case Series::L:
      return "L";
    case Series::IQR:
      break;
  }
  return "IQR";
}

ordered_json imageJson(const MemoryImage& image) {
  // Starts as an object because a default ordered_json is null: an empty image must come out as
  // {}, since readImage() would refuse null.
  ordered_json runs = ordered_json::object();
  for (const auto& [name, values] : image) runs[name] = values;
  return runs;
}

// Writes only the keys that readRule() takes for the same kind of rule; an extra one would make
// the file unreadable.
ordered_json ruleJson(const TickRule& rule) {
  ordered_json o;
  if (const auto* counter = std::get_if<CounterRule>(&rule)) {
    o["counter"] = counter->device;
    o["step"] = counter->step;
  } else if (const auto* ramp = std::get_if<RampRule>(&rule)) {
    o["ramp"] = ramp->device;
    o["from"] = ramp->from;
    o["to"] = ramp->to;
    o["step"] = ramp->step;
  } else if (const auto* follow = std::get_if<FollowRule>(&rule)) {
    o["copy"] = follow->source;
    o["to"] = follow->target;
    o["invert"] = follow->invert;
  }
  return o;
}

ordered_json cpuJson(const CpuDescription& cpu) {
  ordered_json o;
  o["id"] = cpu.id;
  o["series"] = seriesName(cpu.series);
  o["model"] = cpu.model;
  // Written even when it equals the series default, so that reading the file does not depend on
  // that default.
  o["cpuType"] = cpu.cpuType;
  // Absent values are left out rather than written as null, which the reader would refuse.
  if (cpu.ipAddress) o["ip"] = formatIp(*cpu.ipAddress);
  o["mask"] = formatIp(cpu.subnetMask);
  o["mac"] = formatMac(cpu.macAddress);
  o["usb"] = cpu.usb;
  if (cpu.label) o["label"] = *cpu.label;
  if (cpu.comment) o["comment"] = *cpu.comment;
  o["productNumber"] = cpu.productNumber;
  o["units"] = ordered_json::array();
  for (const UnitDescription& unit : cpu.units) {
    // Each pair begins with a string, so the library makes an object of the list, not an array of
    // arrays.
    o["units"].push_back({{"slot", unit.slot},
                          {"model", unit.model},
                          {"startIo", unit.startIo},
                          {"productNumber", unit.productNumber},
                          {"serialNumber", unit.serialNumber},
                          {"active", unit.active}});
  }
  // Only the overrides go out; a device not listed gets the table's default when the file is read.
  if (!cpu.deviceSizes.empty()) {
    o["deviceSizes"] = ordered_json::object();
    for (const auto& [code, size] : cpu.deviceSizes) {
      o["deviceSizes"][std::string(deviceInfo(code).name)] = size;
    }
  }
  o["memory"] = imageJson(cpu.memory);
  o["rules"] = ordered_json::array();
  for (const TickRule& rule : cpu.tickRules) o["rules"].push_back(ruleJson(rule));
  if (cpu.slmpPort) o["slmpPort"] = *cpu.slmpPort;
  return o;
}
}  // namespace

// Does not run check() first, so a description that breaks its rules can be written here and then
// be refused by read().
std::string write(const PlantDescription& description) {
  ordered_json root;
  root["cpus"] = ordered_json::array();
  for (const CpuDescription& cpu : description.cpus) root["cpus"].push_back(cpuJson(cpu));
  ordered_json faults;
  faults["busyReplies"] = description.faults.busyReplies;
  faults["delayMs"] = description.faults.callDelay.count();
  if (description.faults.dropAfterCalls)
    faults["dropAfterCalls"] = *description.faults.dropAfterCalls;
  faults["rules"] = ordered_json::array();
  for (const Fault& fault : description.faults.faults) {
    ordered_json rule;
    rule["operation"] = operationName(fault.operation);
    // For a rule that passed checkFaults(), exactly one of "result" and "malformed" is written.
    if (fault.result != 0) rule["result"] = fault.result;
    if (fault.malformation != Malformation::None) {
      rule["malformed"] = malformationName(fault.malformation);
    }
    rule["fromCall"] = fault.fromCall;
    rule["times"] = fault.times;
    faults["rules"].push_back(rule);
  }
  root["faults"] = faults;
  root["clock"] = {{"periodMs", description.clockPeriod.count()}};
  // dump() throws when a string is not valid UTF-8.
  return root.dump(2) + "\n";
}

std::string formatIp(const std::array<uint8_t, 4>& address) {
  // to_string takes each byte as an int, so 10 comes out as its two digits and not as a character.
  return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
         std::to_string(address[2]) + "." + std::to_string(address[3]);
}

std::string writeMemory(const std::vector<std::pair<std::string, MemoryImage>>& cpus) {
  ordered_json root = ordered_json::object();
  // An id that occurs twice keeps only its last image.
  for (const auto& [id, image] : cpus) root[id] = imageJson(image);
  return root.dump(2) + "\n";
}

}  // namespace Morvane::sim::scenario
