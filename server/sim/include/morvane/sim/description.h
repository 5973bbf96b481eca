// What a plant is made of: CPUs, the units on their bases, device sizes, preset memory and the
// rules that make it live. A scenario file is read into these records, and a plant made from
// code starts from them (Plant::fromDescription).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "morvane/sim/devices.h"
#include "morvane/sim/faults.h"

namespace Morvane::sim {

enum class Series : int32_t { IQR = 1, Q = 2, L = 3 };

// The start I/O number that marks a CPU's own entry among slot positions and product numbers.
inline constexpr uint16_t cpuIoNumber = 0x3E0;

// One unit on a CPU's base.
struct UnitDescription {
  int32_t slot = 0;           // 0 to 63; slot s is position s + 1 of the slot table
  std::string model;          // model text, ASCII ("RJ71GF11", "RJ71EN71 E+CCIEF")
  uint16_t startIo = 0;       // start I/O number (first X/Y number)
  std::string productNumber;  // 16 ASCII characters
  std::string serialNumber;   // up to 16 ASCII characters
  bool active = true;         // the slot-status word has bit 15 set
};

// A word that counts up by `step` on every tick, wrapping at 16 bits.
struct CounterRule {
  std::string device;  // a word device, or a bit device read as the 16 points from there
  int32_t step = 1;
};
// A word that climbs from `from` to `to` by `step` on every tick and starts again at `from`.
struct RampRule {
  std::string device;
  uint16_t from = 0;
  uint16_t to = 100;
  uint16_t step = 1;
};
// A point (bit device) or word that takes the value of another on every tick, inverted if asked
// (a word inverted is its complement).
struct FollowRule {
  std::string source;
  std::string target;
  bool invert = false;
};
using TickRule = std::variant<CounterRule, RampRule, FollowRule>;

// Preset memory: runs of values, each from a named start ("D100": [1, 2, 3]). Bit-device runs
// hold one point per value (0 or 1).
using MemoryImage = std::map<std::string, std::vector<uint16_t>>;

struct CpuDescription {
  std::string id;  // unique in the plant; names the CPU in scenarios and in code
  Series series = Series::IQR;
  std::string model;    // model name, ASCII, at most 16 characters ("R24CPU")
  int32_t cpuType = 0;  // the server's CPU type code
  std::optional<std::array<uint8_t, 4>> ipAddress;  // none: not on the Ethernet
  std::array<uint8_t, 4> subnetMask{255, 255, 255, 0};
  std::array<uint8_t, 6> macAddress{};
  bool usb = false;                    // the CPU that USB reaches (at most one in a plant)
  std::optional<std::string> label;    // none: the server holds no label (null in the wide list)
  std::optional<std::string> comment;  // likewise
  std::string productNumber;           // 16 ASCII characters
  std::vector<UnitDescription> units;
  std::map<DeviceCode, uint32_t> deviceSizes;  // overrides of the device table's default sizes
  MemoryImage memory;
  std::vector<TickRule> tickRules;
  // The TCP and UDP port on which a served plant answers SLMP for this CPU; none: no SLMP face.
  std::optional<uint16_t> slmpPort;
};

// Faults that hold from the start.
struct FaultSettings {
  uint32_t busyReplies = 2;  // busy replies of the access test before an answer is ready
  std::chrono::milliseconds callDelay{0};  // slept in every call, standing for the network
  std::optional<uint32_t> dropAfterCalls;  // a connection drops after this many calls
  std::vector<Fault> faults;
};

struct PlantDescription {
  std::vector<CpuDescription> cpus;
  FaultSettings faults;
  std::chrono::milliseconds clockPeriod{0};  // 0: ticks only when advance() is called
};

}  // namespace Morvane::sim
