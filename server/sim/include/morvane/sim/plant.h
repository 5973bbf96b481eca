// The simulated plant: CPUs with device memory and units, the faults to inject, the reactions
// that make it live, and the SLMP responder. One plant serves many simulated objects and
// connections on several threads at once; it is made and shared as std::shared_ptr<Plant>.
//
// Thread safety: every member may be called from any thread. A block read or write, a random
// read and an SLMP batch command are each atomic with respect to every other access of the same
// CPU's memory: a reader never sees half of a block that another thread writes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/sim/description.h"
#include "morvane/sim/devices.h"
#include "morvane/sim/faults.h"
#include "morvane/sim/result_codes.h"
#include "morvane/sim/scenario_error.h"

namespace Morvane::sim {

using CpuIndex = std::size_t;

// What a communication object's Open asks for, taken from the connection record.
struct OpenParameters {
  int32_t protocol = 5;     // 5 TCP/IP, 8 UDP/IP, 13 USB
  std::string hostAddress;  // dotted IPv4 text, for TCP/IP and UDP/IP
  int32_t cpuType = 0;      // 0, the CPU's own code, or its series' default
};

class Plant;

// One communication object's link to a CPU. The simulated communication object owns it, and
// every working object attached to that communication object shares it, so Close is seen by all.
class Connection {
 public:
  explicit Connection(std::shared_ptr<Plant> plant);

  // Selects the CPU by host address (TCP/IP, UDP/IP) or the USB CPU; result::noCpuAtHost,
  // result::alreadyOpen, result::unsupportedProtocol or result::cpuTypeMismatch otherwise.
  int32_t open(const OpenParameters& parameters);
  // result::notOpen when not open; a dropped connection closes without error.
  int32_t close();
  bool isOpen() const;
  // The CPU of an open connection, dropped or not.
  std::optional<CpuIndex> cpu() const;

  // Called by a simulated object before it carries out `operation` through this connection:
  // the plant's decision (counts, delay, injected faults), then result::notOpen or
  // result::connectionDropped where the connection cannot carry the call. A call that finds the
  // drop count reached drops the connection.
  FaultDecision beforeCall(Operation operation);

  Plant& plant() const noexcept { return *plant_; }
  const std::shared_ptr<Plant>& sharedPlant() const noexcept { return plant_; }

 private:
  std::shared_ptr<Plant> plant_;
  mutable std::mutex mutex_;
  std::optional<CpuIndex> cpu_;
  bool dropped_ = false;
  uint64_t calls_ = 0;
};

// The names and values of one random read. Names that the parser rejects fail the whole read.
struct RandomRequest {
  std::vector<std::string> bits;    // one point each, of a bit device
  std::vector<std::string> words;   // one word each; a bit device gives its 16 points from there
  std::vector<std::string> dwords;  // two words each, the first in the low half
  std::vector<std::string> qwords;  // four words each, the first in the lowest quarter
};
struct RandomValues {
  std::vector<uint16_t> bits;
  std::vector<uint16_t> words;
  std::vector<uint32_t> dwords;
  std::vector<uint64_t> qwords;
};

// A written range, as a write reaction sees it.
struct WriteEvent {
  CpuIndex cpu = 0;
  DeviceAddress address;  // the first point or word written
  uint32_t count = 0;     // points (bit device) or words (word device)
};
using WriteCallback = std::function<void(const WriteEvent&)>;
using TickCallback = std::function<void(Plant&, uint64_t tick)>;

// Holds a reaction; destroying it removes the reaction (and waits for a running call of it to
// end unless called from within that very reaction).
class Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&& other) noexcept;
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription();
  void reset();

 private:
  friend class Plant;
  Subscription(std::weak_ptr<Plant> plant, uint64_t id);
  std::weak_ptr<Plant> plant_;
  uint64_t id_ = 0;
};

// An SLMP exchange: `result` is the server's result code (0, or result::noUnitAtAddress); with 0,
// `answer` holds the answer bytes (slmp.h).
struct SlmpAnswer {
  int32_t result = 0;
  std::vector<uint8_t> answer;
};

class Plant : public std::enable_shared_from_this<Plant> {
  // Only the plant's own factories can name it, so every plant is owned by a shared_ptr.
  struct Token {
    explicit Token() = default;
  };

 public:
  // The built-in plant: an IQR, a Q and an L CPU with units, labels, comments and preset memory.
  static std::shared_ptr<Plant> makeDefault();
  // The plant of a scenario file; a bad file throws ScenarioError naming the file.
  static std::shared_ptr<Plant> fromFile(const std::filesystem::path& path);
  // The plant of a scenario text; errors name `origin` as the file.
  static std::shared_ptr<Plant> fromJson(std::string_view text, std::string_view origin);
  // A plant made in code. Throws ScenarioError (origin "<description>", line 0) for a description
  // that a scenario file could not hold either (duplicate id, unknown device...).
  static std::shared_ptr<Plant> fromDescription(PlantDescription description);
  // The description of the built-in plant, as a starting point for one's own.
  static PlantDescription defaultDescription();

  Plant(Token /*onlyFromFactories*/, PlantDescription description);
  ~Plant();
  Plant(const Plant&) = delete;
  Plant& operator=(const Plant&) = delete;

  // The whole plant as a scenario, with the memory as it is now and the faults as set now.
  std::string toJson() const;

  // --- CPUs (fixed for the life of the plant) -------------------------------------------------
  std::size_t cpuCount() const noexcept;
  const CpuDescription& cpu(CpuIndex index) const;  // units, names; memory and rules as loaded
  std::optional<CpuIndex> findCpu(std::string_view id) const;
  std::optional<CpuIndex> findByHost(std::string_view dottedAddress) const;
  std::optional<CpuIndex> findUsb() const;
  // The CPUs an Ethernet search finds, in plant order.
  std::vector<CpuIndex> cpusOnEther() const;

  // --- Device memory ---------------------------------------------------------------------------
  // Block access, laid into elements as elementsFor() says, of 16, 32 or 64 bits (a write keeps
  // the low 16 bits of each). `elements` must hold at least elementsFor(kind, count) elements
  // (else result::invalidArgument); a read fills exactly that many and leaves the rest alone.
  // Unknown names and ranges past the end get their result code and nothing changes. A count of
  // 0 does nothing and answers result::ok. The server objects give the device parsed (they parse
  // the name once, where it arrives); the forms with a name parse it first, and an unknown name
  // answers parseDeviceName's code.
  int32_t readBlock(CpuIndex cpu, DeviceAddress device, uint32_t count,
                    std::span<uint16_t> elements) const;
  int32_t readBlock(CpuIndex cpu, DeviceAddress device, uint32_t count,
                    std::span<uint32_t> elements) const;
  int32_t readBlock(CpuIndex cpu, DeviceAddress device, uint32_t count,
                    std::span<uint64_t> elements) const;
  int32_t writeBlock(CpuIndex cpu, DeviceAddress device, uint32_t count,
                     std::span<const uint16_t> elements);
  int32_t writeBlock(CpuIndex cpu, DeviceAddress device, uint32_t count,
                     std::span<const uint32_t> elements);
  int32_t writeBlock(CpuIndex cpu, DeviceAddress device, uint32_t count,
                     std::span<const uint64_t> elements);
  int32_t readBlock(CpuIndex cpu, std::string_view device, uint32_t count,
                    std::span<uint16_t> elements) const;
  int32_t readBlock(CpuIndex cpu, std::string_view device, uint32_t count,
                    std::span<uint32_t> elements) const;
  int32_t readBlock(CpuIndex cpu, std::string_view device, uint32_t count,
                    std::span<uint64_t> elements) const;
  int32_t writeBlock(CpuIndex cpu, std::string_view device, uint32_t count,
                     std::span<const uint16_t> elements);
  int32_t writeBlock(CpuIndex cpu, std::string_view device, uint32_t count,
                     std::span<const uint32_t> elements);
  int32_t writeBlock(CpuIndex cpu, std::string_view device, uint32_t count,
                     std::span<const uint64_t> elements);
  // All names are checked before anything is read; `values` is set only on success.
  int32_t readRandom(CpuIndex cpu, const RandomRequest& request, RandomValues& values) const;

  // Device memory in the scenario form: {"cpu id": {"D0": [..], "M8": [..]}, ...}, runs of
  // non-zero values only.
  std::string memoryToJson() const;
  // Clears the memory of every CPU that the text names, then loads its runs. A bad text throws
  // ScenarioError and changes nothing.
  void loadMemory(std::string_view text, std::string_view origin);

  // --- Faults ------------------------------------------------------------------------------------
  // Called by a simulated object before every call: counts it, sleeps the call delay, and says
  // whether an injected fault answers in its place. Operations through a connection go through
  // Connection::beforeCall, which calls this.
  FaultDecision beforeCall(Operation operation);
  void addFault(const Fault& fault);
  void clearFaults();  // the injected faults only; counts stay
  void setBusyReplies(uint32_t replies);
  uint32_t busyReplies() const;
  void setCallDelay(std::chrono::milliseconds delay);
  std::chrono::milliseconds callDelay() const;
  void setDropAfterCalls(std::optional<uint32_t> calls);
  std::optional<uint32_t> dropAfterCalls() const;
  CallCounts counts(Operation operation) const;

  // --- Reactions ------------------------------------------------------------------------------
  // Calls `callback` after every write that touches [device, device + count) of the CPU, on the
  // writing thread, with no lock of the plant held (the callback may read and write the plant).
  // Throws std::invalid_argument for a bad name or range.
  [[nodiscard]] Subscription onWrite(CpuIndex cpu, std::string_view device, uint32_t count,
                                     WriteCallback callback);
  // Calls `callback` on every tick, after the declared rules.
  [[nodiscard]] Subscription onTick(TickCallback callback);
  // Adds a rule to the CPU's rules; throws std::invalid_argument for a bad device name.
  void addTickRule(CpuIndex cpu, const TickRule& rule);
  // Runs `ticks` ticks: each applies every CPU's rules in order, then the tick callbacks. Ticks
  // run one at a time (a Clock and a test may both advance); a tick callback must not call
  // advance() itself.
  void advance(uint32_t ticks = 1);
  uint64_t tickCount() const;
  // The scenario's clock period (0: none). A host that wants the plant to run on its own makes
  // a Clock with it.
  std::chrono::milliseconds clockPeriod() const noexcept;

  // --- SLMP ----------------------------------------------------------------------------------
  // Answers one request to the unit at network, station and I/O number of the CPU: network 0 and
  // station 255 (the connected station), I/O number 0x3FF or 0x3E0 (the CPU) or a unit's start
  // I/O number. Any request gets an answer; see slmp.h for the forms and end codes.
  SlmpAnswer slmp(CpuIndex cpu, int32_t network, int32_t station, int32_t ioNumber,
                  std::span<const uint8_t> request);

 private:
  friend class Subscription;
  struct State;
  void unsubscribe(uint64_t id);
  // The block access of every element width.
  template <class Element>
  int32_t readBlockOf(CpuIndex cpu, DeviceAddress device, uint32_t count,
                      std::span<Element> elements) const;
  template <class Element>
  int32_t writeBlockOf(CpuIndex cpu, DeviceAddress device, uint32_t count,
                       std::span<const Element> elements);
  std::unique_ptr<State> state_;
};

// The period at which a host that has the plant live on its own runs its clock: the scenario's
// clock period, else 100 ms.
std::chrono::milliseconds livePeriod(const Plant& plant) noexcept;

// Runs plant->advance() every `period` on a thread of its own, from construction to
// destruction.
class Clock {
 public:
  Clock(std::shared_ptr<Plant> plant, std::chrono::milliseconds period);
  ~Clock();
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

 private:
  struct Runner;
  std::unique_ptr<Runner> runner_;
};

}  // namespace Morvane::sim
