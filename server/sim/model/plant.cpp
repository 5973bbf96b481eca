// Placeholder bodies of the plant's members, so that the simulated server objects can be built
// against the headers while the model is written.
#include "morvane/sim/plant.h"

#include "morvane/sim/catalogue.h"

namespace Morvane::sim {

struct Plant::State {
  PlantDescription description;
};

ScenarioError::ScenarioError(std::string origin, std::size_t line, std::size_t column,
                             const std::string& what)
    : std::runtime_error(origin + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                         what),
      origin_(std::move(origin)),
      line_(line),
      column_(column) {}

Connection::Connection(std::shared_ptr<Plant> plant) : plant_(std::move(plant)) {}
int32_t Connection::open(const OpenParameters&) { return result::noCpuAtHost; }
int32_t Connection::close() { return result::notOpen; }
bool Connection::isOpen() const { return false; }
std::optional<CpuIndex> Connection::cpu() const { return std::nullopt; }
FaultDecision Connection::beforeCall(Operation) { return {result::notOpen}; }

Subscription::Subscription(std::weak_ptr<Plant> plant, uint64_t id)
    : plant_(std::move(plant)), id_(id) {}
Subscription::Subscription(Subscription&& other) noexcept
    : plant_(std::move(other.plant_)), id_(other.id_) {
  other.id_ = 0;
}
Subscription& Subscription::operator=(Subscription&& other) noexcept {
  reset();
  plant_ = std::move(other.plant_);
  id_ = other.id_;
  other.id_ = 0;
  return *this;
}
Subscription::~Subscription() { reset(); }
void Subscription::reset() {
  if (auto plant = plant_.lock(); plant && id_ != 0) plant->unsubscribe(id_);
  id_ = 0;
}

std::shared_ptr<Plant> Plant::makeDefault() { return fromDescription(defaultDescription()); }
std::shared_ptr<Plant> Plant::fromFile(const std::filesystem::path&) { return makeDefault(); }
std::shared_ptr<Plant> Plant::fromJson(std::string_view, std::string_view) { return makeDefault(); }
std::shared_ptr<Plant> Plant::fromDescription(PlantDescription description) {
  return std::make_shared<Plant>(Token{}, std::move(description));
}
PlantDescription Plant::defaultDescription() { return {}; }

Plant::Plant(Token, PlantDescription description)
    : state_(std::make_unique<State>(State{std::move(description)})) {}
Plant::~Plant() = default;

std::string Plant::toJson() const { return "{}"; }
std::size_t Plant::cpuCount() const noexcept { return state_->description.cpus.size(); }
const CpuDescription& Plant::cpu(CpuIndex index) const {
  return state_->description.cpus.at(index);
}
std::optional<CpuIndex> Plant::findCpu(std::string_view) const { return std::nullopt; }
std::optional<CpuIndex> Plant::findByHost(std::string_view) const { return std::nullopt; }
std::optional<CpuIndex> Plant::findUsb() const { return std::nullopt; }
std::vector<CpuIndex> Plant::cpusOnEther() const { return {}; }
int32_t Plant::readBlock(CpuIndex, std::string_view, uint32_t, std::span<uint16_t>) const {
  return result::unknownDevice;
}
int32_t Plant::writeBlock(CpuIndex, std::string_view, uint32_t, std::span<const uint16_t>) {
  return result::unknownDevice;
}
int32_t Plant::readRandom(CpuIndex, const RandomRequest&, RandomValues&) const {
  return result::unknownDevice;
}
std::string Plant::memoryToJson() const { return "{}"; }
void Plant::loadMemory(std::string_view, std::string_view) {}
FaultDecision Plant::beforeCall(Operation) { return {}; }
void Plant::addFault(const Fault&) {}
void Plant::clearFaults() {}
void Plant::setBusyReplies(uint32_t) {}
uint32_t Plant::busyReplies() const { return 0; }
void Plant::setCallDelay(std::chrono::milliseconds) {}
void Plant::setDropAfterCalls(std::optional<uint32_t>) {}
std::optional<uint32_t> Plant::dropAfterCalls() const { return std::nullopt; }
CallCounts Plant::counts(Operation) const { return {}; }
Subscription Plant::onWrite(CpuIndex, std::string_view, uint32_t, WriteCallback) { return {}; }
Subscription Plant::onTick(TickCallback) { return {}; }
void Plant::addTickRule(CpuIndex, TickRule) {}
void Plant::advance(uint32_t) {}
uint64_t Plant::tickCount() const { return 0; }
std::chrono::milliseconds Plant::clockPeriod() const noexcept { return {}; }
SlmpAnswer Plant::slmp(CpuIndex, int32_t, int32_t, int32_t, std::span<const uint8_t>) {
  return {result::noUnitAtAddress, {}};
}
void Plant::unsubscribe(uint64_t) {}

struct Clock::Runner {};
Clock::Clock(std::shared_ptr<Plant>, std::chrono::milliseconds) {}
Clock::~Clock() = default;

}  // namespace Morvane::sim
