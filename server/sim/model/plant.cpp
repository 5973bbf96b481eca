// The plant: its CPUs with their memory and rules, the faults it holds and its reactions.
#include "morvane/sim/plant.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "device_memory.h"
#include "fault_book.h"
#include "reactions.h"
#include "scenario.h"

namespace Morvane::sim {

namespace {
// A tick rule with its devices parsed.
struct ResolvedRule {
  TickRule rule;
  DeviceAddress first;   // the counted, ramped or copied-from device
  DeviceAddress second;  // the copied-to device
};

// Words of a word device, or sixteen points to a word of a bit device.
uint32_t cellsForWords(DeviceCode code, uint32_t words) {
  return deviceInfo(code).kind == DeviceKind::Bit ? words * 16 : words;
}

DeviceAddress parsedOrThrow(std::string_view name) {
  const ParsedDevice parsed = parseDeviceName(name);
  if (parsed.result != result::ok)
    throw std::invalid_argument("unknown device name: " + std::string(name));
  return parsed.address;
}
}  // namespace

struct CpuState {
  explicit CpuState(CpuDescription d)
      : description(std::move(d)), memory(scenario::deviceSizes(description)) {}

  CpuDescription description;
  // Guards memory and rules. A plain mutex, not a reader-writer lock: the MinGW runtime's
  // reader-writer lock let a reader in beside a writer under load (a reader saw half a block),
  // and a block copy is short enough that readers lose nothing by taking turns.
  mutable std::mutex mutex;
  DeviceMemory memory;
  std::vector<ResolvedRule> rules;
};

struct Plant::State {
  explicit State(const PlantDescription& description)
      : faults(description.faults), clockPeriod(description.clockPeriod) {}

  std::vector<std::unique_ptr<CpuState>> cpus;
  FaultBook faults;
  Reactions reactions;
  std::chrono::milliseconds clockPeriod;
  std::mutex tickMutex;  // one tick at a time
  std::atomic<uint64_t> ticks{0};
};

namespace {
void loadImage(DeviceMemory& memory, const MemoryImage& image) {
  for (const auto& [name, values] : image) {
    const DeviceAddress first = parseDeviceName(name).address;
    for (std::size_t i = 0; i < values.size(); ++i) {
      memory.setCell({first.code, first.start + static_cast<uint32_t>(i)}, values[i]);
    }
  }
}

MemoryImage imageOf(const DeviceMemory& memory) {
  MemoryImage image;
  memory.forEachRun([&](DeviceAddress first, std::span<const uint16_t> values) {
    image[formatDeviceName(first)].assign(values.begin(), values.end());
  });
  return image;
}

ResolvedRule resolve(const TickRule& rule) {
  ResolvedRule resolved{rule, {}, {}};
  if (const auto* counter = std::get_if<CounterRule>(&rule)) {
    resolved.first = parsedOrThrow(counter->device);
  } else if (const auto* ramp = std::get_if<RampRule>(&rule)) {
    resolved.first = parsedOrThrow(ramp->device);
  } else if (const auto* follow = std::get_if<FollowRule>(&rule)) {
    resolved.first = parsedOrThrow(follow->source);
    resolved.second = parsedOrThrow(follow->target);
  }
  return resolved;
}

// A word of a word device, or the sixteen points from there of a bit device.
uint16_t wordAt(const DeviceMemory& memory, DeviceAddress address) {
  uint16_t word = 0;
  memory.read(address, cellsForWords(address.code, 1), std::span(&word, 1));
  return word;
}

void setWordAt(DeviceMemory& memory, DeviceAddress address, uint16_t word) {
  memory.write(address, cellsForWords(address.code, 1), std::span<const uint16_t>(&word, 1));
}

// Applies one rule; gives the write it made, if it changed anything.
std::optional<WriteEvent> apply(const ResolvedRule& rule, DeviceMemory& memory, CpuIndex cpu) {
  DeviceAddress written = rule.first;
  uint32_t count = cellsForWords(rule.first.code, 1);
  if (const auto* counter = std::get_if<CounterRule>(&rule.rule)) {
    setWordAt(memory, rule.first,
              static_cast<uint16_t>(wordAt(memory, rule.first) + counter->step));
  } else if (const auto* ramp = std::get_if<RampRule>(&rule.rule)) {
    const uint32_t value = wordAt(memory, rule.first);
    const uint32_t next = value < ramp->from ? ramp->from : value + ramp->step;
    setWordAt(memory, rule.first, static_cast<uint16_t>(next > ramp->to ? ramp->from : next));
  } else if (const auto* follow = std::get_if<FollowRule>(&rule.rule)) {
    const bool bitSource = deviceInfo(rule.first.code).kind == DeviceKind::Bit;
    uint16_t value = memory.cell(rule.first);
    if (follow->invert) {
      value = bitSource ? static_cast<uint16_t>(value == 0 ? 1 : 0) : static_cast<uint16_t>(~value);
    }
    const uint16_t before = memory.cell(rule.second);
    memory.setCell(rule.second, value);
    if (memory.cell(rule.second) == before) return std::nullopt;
    written = rule.second;
    count = 1;
  }
  return WriteEvent{cpu, written, count};
}
}  // namespace

// --- Plant: making and writing out ------------------------------------------------------------

std::shared_ptr<Plant> Plant::makeDefault() { return fromDescription(defaultDescription()); }

std::shared_ptr<Plant> Plant::fromFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw ScenarioError(path.string(), 0, 0, "cannot read the file");
  // Read once into one string: a scenario file may be large, and the reader works in place.
  std::string text;
  std::error_code unknown;
  const auto size = std::filesystem::file_size(path, unknown);
  if (unknown) {  // not a regular file
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } else {
    if (size > text.max_size()) throw ScenarioError(path.string(), 0, 0, "the file is too large");
    text.resize(static_cast<std::size_t>(size));
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
  }
  if (file.bad()) throw ScenarioError(path.string(), 0, 0, "cannot read the file");
  return fromJson(text, path.string());
}

std::shared_ptr<Plant> Plant::fromJson(std::string_view text, std::string_view origin) {
  return std::make_shared<Plant>(Token{}, scenario::read(text, origin));
}

std::shared_ptr<Plant> Plant::fromDescription(PlantDescription description) {
  scenario::check(description, Locator("<description>"));
  return std::make_shared<Plant>(Token{}, std::move(description));
}

Plant::Plant(Token /*onlyFromFactories*/, PlantDescription description)
    : state_(std::make_unique<State>(description)) {
  for (CpuDescription& cpu : description.cpus) {
    auto state = std::make_unique<CpuState>(std::move(cpu));
    loadImage(state->memory, state->description.memory);
    for (const TickRule& rule : state->description.tickRules) {
      state->rules.push_back(resolve(rule));
    }
    state_->cpus.push_back(std::move(state));
  }
}

Plant::~Plant() = default;

std::string Plant::toJson() const {
  PlantDescription description;
  description.faults = state_->faults.settings();
  description.clockPeriod = state_->clockPeriod;
  for (const auto& cpu : state_->cpus) {
    const std::scoped_lock lock(cpu->mutex);
    CpuDescription copy = cpu->description;
    copy.memory = imageOf(cpu->memory);
    copy.tickRules.clear();
    for (const ResolvedRule& rule : cpu->rules) copy.tickRules.push_back(rule.rule);
    description.cpus.push_back(std::move(copy));
  }
  return scenario::write(description);
}

// --- CPUs ------------------------------------------------------------------------------------

std::size_t Plant::cpuCount() const noexcept { return state_->cpus.size(); }

const CpuDescription& Plant::cpu(CpuIndex index) const {
  return state_->cpus.at(index)->description;
}

std::optional<CpuIndex> Plant::findCpu(std::string_view id) const {
  for (CpuIndex i = 0; i < state_->cpus.size(); ++i) {
    if (state_->cpus[i]->description.id == id) return i;
  }
  return std::nullopt;
}

std::optional<CpuIndex> Plant::findByHost(std::string_view dottedAddress) const {
  for (CpuIndex i = 0; i < state_->cpus.size(); ++i) {
    const auto& address = state_->cpus[i]->description.ipAddress;
    if (address && scenario::formatIp(*address) == dottedAddress) return i;
  }
  return std::nullopt;
}

std::optional<CpuIndex> Plant::findUsb() const {
  for (CpuIndex i = 0; i < state_->cpus.size(); ++i) {
    if (state_->cpus[i]->description.usb) return i;
  }
  return std::nullopt;
}

std::vector<CpuIndex> Plant::cpusOnEther() const {
  std::vector<CpuIndex> found;
  for (CpuIndex i = 0; i < state_->cpus.size(); ++i) {
    if (state_->cpus[i]->description.ipAddress) found.push_back(i);
  }
  return found;
}

// --- Device memory ---------------------------------------------------------------------------

namespace {
// The checks every block access passes before it touches memory: result::ok, or the code that
// answers the access.
int32_t checkBlock(const DeviceMemory& memory, DeviceAddress device, uint32_t count,
                   std::size_t elements) {
  if (count == 0) return result::ok;
  if (const int32_t range = memory.checkRange(device, count); range != result::ok) return range;
  if (elements < elementsFor(deviceInfo(device.code).kind, count)) return result::invalidArgument;
  return result::ok;
}

// One name of a random read: where it reads, and how many words (0 for a single point).
struct RandomItem {
  DeviceAddress address;
  uint32_t words;
};

// Parses and checks the names of one kind into items; the first bad name gives its result code.
int32_t addRandomItems(const DeviceMemory& memory, const std::vector<std::string>& names,
                       uint32_t words, std::vector<RandomItem>& items) {
  for (const std::string& name : names) {
    const ParsedDevice parsed = parseDeviceName(name);
    if (parsed.result != result::ok) return parsed.result;
    if (words == 0 && deviceInfo(parsed.address.code).kind != DeviceKind::Bit) {
      return result::notABitDevice;
    }
    const uint32_t cells = words == 0 ? 1 : cellsForWords(parsed.address.code, words);
    if (const int32_t range = memory.checkRange(parsed.address, cells); range != result::ok)
      return range;
    items.push_back({parsed.address, words});
  }
  return result::ok;
}

// Reads one item onto the list of its kind: a point, or 1, 2 or 4 words as one value, low word
// first.
void readRandomItem(const DeviceMemory& memory, const RandomItem& item, RandomValues& read) {
  if (item.words == 0) {
    read.bits.push_back(memory.cell(item.address));
    return;
  }
  std::array<uint16_t, 4> words{};
  memory.read(item.address, cellsForWords(item.address.code, item.words),
              std::span<uint16_t>(words));
  uint64_t value = 0;
  for (uint32_t i = item.words; i-- > 0;) value = value << 16 | words[i];
  if (item.words == 1) read.words.push_back(static_cast<uint16_t>(value));
  if (item.words == 2) read.dwords.push_back(static_cast<uint32_t>(value));
  if (item.words == 4) read.qwords.push_back(value);
}
}  // namespace

template <class Element>
int32_t Plant::readBlockOf(CpuIndex cpu, DeviceAddress device, uint32_t count,
                           std::span<Element> elements) const {
  if (cpu >= state_->cpus.size()) return result::invalidArgument;
  const CpuState& state = *state_->cpus[cpu];
  if (const int32_t checked = checkBlock(state.memory, device, count, elements.size());
      checked != result::ok || count == 0) {
    return checked;
  }
  const std::scoped_lock lock(state.mutex);
  state.memory.read(device, count, elements);
  return result::ok;
}

template <class Element>
int32_t Plant::writeBlockOf(CpuIndex cpu, DeviceAddress device, uint32_t count,
                            std::span<const Element> elements) {
  if (cpu >= state_->cpus.size()) return result::invalidArgument;
  CpuState& state = *state_->cpus[cpu];
  if (const int32_t checked = checkBlock(state.memory, device, count, elements.size());
      checked != result::ok || count == 0) {
    return checked;
  }
  {
    const std::scoped_lock lock(state.mutex);
    state.memory.write(device, count, elements);
  }
  state_->reactions.written({cpu, device, count});
  return result::ok;
}

int32_t Plant::readBlock(CpuIndex cpu, DeviceAddress device, uint32_t count,
                         std::span<uint16_t> elements) const {
  return readBlockOf(cpu, device, count, elements);
}

int32_t Plant::readBlock(CpuIndex cpu, DeviceAddress device, uint32_t count,
                         std::span<uint32_t> elements) const {
  return readBlockOf(cpu, device, count, elements);
}

int32_t Plant::readBlock(CpuIndex cpu, DeviceAddress device, uint32_t count,
                         std::span<uint64_t> elements) const {
  return readBlockOf(cpu, device, count, elements);
}

int32_t Plant::writeBlock(CpuIndex cpu, DeviceAddress device, uint32_t count,
                          std::span<const uint16_t> elements) {
  return writeBlockOf(cpu, device, count, elements);
}

int32_t Plant::writeBlock(CpuIndex cpu, DeviceAddress device, uint32_t count,
                          std::span<const uint32_t> elements) {
  return writeBlockOf(cpu, device, count, elements);
}

int32_t Plant::writeBlock(CpuIndex cpu, DeviceAddress device, uint32_t count,
                          std::span<const uint64_t> elements) {
  return writeBlockOf(cpu, device, count, elements);
}

int32_t Plant::readBlock(CpuIndex cpu, std::string_view device, uint32_t count,
                         std::span<uint16_t> elements) const {
  const ParsedDevice parsed = parseDeviceName(device);
  if (parsed.result != result::ok) return parsed.result;
  return readBlockOf(cpu, parsed.address, count, elements);
}

int32_t Plant::readBlock(CpuIndex cpu, std::string_view device, uint32_t count,
                         std::span<uint32_t> elements) const {
  const ParsedDevice parsed = parseDeviceName(device);
  if (parsed.result != result::ok) return parsed.result;
  return readBlockOf(cpu, parsed.address, count, elements);
}

int32_t Plant::readBlock(CpuIndex cpu, std::string_view device, uint32_t count,
                         std::span<uint64_t> elements) const {
  const ParsedDevice parsed = parseDeviceName(device);
  if (parsed.result != result::ok) return parsed.result;
  return readBlockOf(cpu, parsed.address, count, elements);
}

int32_t Plant::writeBlock(CpuIndex cpu, std::string_view device, uint32_t count,
                          std::span<const uint16_t> elements) {
  const ParsedDevice parsed = parseDeviceName(device);
  if (parsed.result != result::ok) return parsed.result;
  return writeBlockOf(cpu, parsed.address, count, elements);
}

int32_t Plant::writeBlock(CpuIndex cpu, std::string_view device, uint32_t count,
                          std::span<const uint32_t> elements) {
  const ParsedDevice parsed = parseDeviceName(device);
  if (parsed.result != result::ok) return parsed.result;
  return writeBlockOf(cpu, parsed.address, count, elements);
}

int32_t Plant::writeBlock(CpuIndex cpu, std::string_view device, uint32_t count,
                          std::span<const uint64_t> elements) {
  const ParsedDevice parsed = parseDeviceName(device);
  if (parsed.result != result::ok) return parsed.result;
  return writeBlockOf(cpu, parsed.address, count, elements);
}

int32_t Plant::readRandom(CpuIndex cpu, const RandomRequest& request, RandomValues& values) const {
  if (cpu >= state_->cpus.size()) return result::invalidArgument;
  const CpuState& state = *state_->cpus[cpu];
  // Every name is parsed and checked first, so that a bad one reads nothing.
  std::vector<RandomItem> items;
  for (const auto& [names, words] :
       {std::pair{&request.bits, 0U}, std::pair{&request.words, 1U}, std::pair{&request.dwords, 2U},
        std::pair{&request.qwords, 4U}}) {
    if (const int32_t code = addRandomItems(state.memory, *names, words, items);
        code != result::ok) {
      return code;
    }
  }
  RandomValues read;
  const std::scoped_lock lock(state.mutex);
  for (const RandomItem& item : items) readRandomItem(state.memory, item, read);
  values = std::move(read);
  return result::ok;
}

std::string Plant::memoryToJson() const {
  std::vector<std::pair<std::string, MemoryImage>> cpus;
  for (const auto& cpu : state_->cpus) {
    const std::scoped_lock lock(cpu->mutex);
    cpus.emplace_back(cpu->description.id, imageOf(cpu->memory));
  }
  return scenario::writeMemory(cpus);
}

void Plant::loadMemory(std::string_view text, std::string_view origin) {
  const scenario::MemoryFile file = scenario::readMemory(text, origin);
  std::vector<std::pair<CpuState*, const MemoryImage*>> loads;
  for (const auto& [id, image] : file.cpus) {
    const std::string path = "/" + pathElement(id);
    const auto index = findCpu(id);
    if (!index) file.document.locator.fail(path, "unknown CPU id \"" + id + "\"", true);
    CpuState& state = *state_->cpus[*index];
    scenario::checkMemory(image, scenario::deviceSizes(state.description), path,
                          file.document.locator);
    loads.emplace_back(&state, &image);
  }
  for (const auto& [state, image] : loads) {
    const std::scoped_lock lock(state->mutex);
    state->memory.clear();
    loadImage(state->memory, *image);
  }
}

// --- Faults ----------------------------------------------------------------------------------

FaultDecision Plant::beforeCall(Operation operation) {
  const FaultBook::Decision decision = state_->faults.decide(operation);
  if (decision.delay.count() > 0) std::this_thread::sleep_for(decision.delay);
  return decision.fault;
}

void Plant::addFault(const Fault& fault) { state_->faults.add(fault); }
void Plant::clearFaults() { state_->faults.clear(); }
void Plant::setBusyReplies(uint32_t replies) { state_->faults.setBusyReplies(replies); }
uint32_t Plant::busyReplies() const { return state_->faults.busyReplies(); }
void Plant::setCallDelay(std::chrono::milliseconds delay) { state_->faults.setCallDelay(delay); }
std::chrono::milliseconds Plant::callDelay() const { return state_->faults.settings().callDelay; }
void Plant::setDropAfterCalls(std::optional<uint32_t> calls) {
  state_->faults.setDropAfterCalls(calls);
}
std::optional<uint32_t> Plant::dropAfterCalls() const { return state_->faults.dropAfterCalls(); }
CallCounts Plant::counts(Operation operation) const { return state_->faults.counts(operation); }

// --- Reactions -------------------------------------------------------------------------------

Subscription Plant::onWrite(CpuIndex cpu, std::string_view device, uint32_t count,
                            WriteCallback callback) {
  if (cpu >= state_->cpus.size()) throw std::invalid_argument("no such CPU");
  const DeviceAddress address = parsedOrThrow(device);
  if (count == 0 || state_->cpus[cpu]->memory.checkRange(address, count) != result::ok) {
    throw std::invalid_argument("range past the end of the device: " + std::string(device));
  }
  return {weak_from_this(), state_->reactions.addWrite(cpu, address, count, std::move(callback))};
}

Subscription Plant::onTick(TickCallback callback) {
  return {weak_from_this(), state_->reactions.addTick(std::move(callback))};
}

void Plant::addTickRule(CpuIndex cpu, const TickRule& rule) {
  if (cpu >= state_->cpus.size()) throw std::invalid_argument("no such CPU");
  CpuState& state = *state_->cpus[cpu];
  try {
    scenario::checkRule(rule, scenario::deviceSizes(state.description), "/rule", Locator("<rule>"));
  } catch (const ScenarioError& e) {
    throw std::invalid_argument(e.what());
  }
  const std::scoped_lock lock(state.mutex);
  state.rules.push_back(resolve(rule));
}

void Plant::advance(uint32_t ticks) {
  const std::scoped_lock tickLock(state_->tickMutex);
  for (uint32_t n = 0; n < ticks; ++n) {
    const uint64_t tick = ++state_->ticks;
    for (CpuIndex i = 0; i < state_->cpus.size(); ++i) {
      CpuState& cpu = *state_->cpus[i];
      std::vector<WriteEvent> writes;
      {
        const std::scoped_lock lock(cpu.mutex);
        for (const ResolvedRule& rule : cpu.rules) {
          if (auto write = apply(rule, cpu.memory, i)) writes.push_back(*write);
        }
      }
      for (const WriteEvent& write : writes) state_->reactions.written(write);
    }
    state_->reactions.ticked(*this, tick);
  }
}

uint64_t Plant::tickCount() const { return state_->ticks; }

std::chrono::milliseconds Plant::clockPeriod() const noexcept { return state_->clockPeriod; }

void Plant::unsubscribe(uint64_t id) { state_->reactions.remove(id); }

}  // namespace Morvane::sim
