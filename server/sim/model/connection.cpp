// One communication object's link to a CPU of the plant.
#include "morvane/sim/plant.h"
#include "scenario.h"

namespace Morvane::sim {

namespace {
// Ties a communication object to one CPU of a shared plant. open() picks the CPU by protocol,
// checks the requested type and stores the index; beforeCall() then combines the plant's fault
// decision with this connection's own open, dropped and call-count state. That state is guarded by
// mutex_, while the plant is asked outside the lock.
constexpr int32_t protocolTcp = 5;
constexpr int32_t protocolUdp = 8;
constexpr int32_t protocolUsb = 13;
}  // namespace

Connection::Connection(std::shared_ptr<Plant> plant) : plant_(std::move(plant)) {}

int32_t Connection::open(const OpenParameters& parameters) {
  std::optional<CpuIndex> cpu;
  if (parameters.protocol == protocolTcp || parameters.protocol == protocolUdp) {
    cpu = plant_->findByHost(parameters.hostAddress);
  } else if (parameters.protocol == protocolUsb) {
    cpu = plant_->findUsb();
  } else {
    return result::unsupportedProtocol;
  }
  if (!cpu) return result::noCpuAtHost;
  const CpuDescription& description = plant_->cpu(*cpu);
  // A requested type of 0 accepts whichever CPU was found; otherwise it must be the CPU's own type
  // or the default of its series.
  if (parameters.cpuType != 0 && parameters.cpuType != description.cpuType &&
      parameters.cpuType != scenario::seriesDefaultCpuType(description.series)) {
    return result::cpuTypeMismatch;
  }
  const std::scoped_lock lock(mutex_);
  if (cpu_) return result::alreadyOpen;
  cpu_ = cpu;
  dropped_ = false;
  calls_ = 0;
  return result::ok;
}

int32_t Connection::close() {
  const std::scoped_lock lock(mutex_);
  if (!cpu_) return result::notOpen;
  cpu_.reset();
  return result::ok;
}

bool Connection::isOpen() const {
  const std::scoped_lock lock(mutex_);
  return cpu_.has_value();
}

std::optional<CpuIndex> Connection::cpu() const {
  const std::scoped_lock lock(mutex_);
  return cpu_;
}

FaultDecision Connection::beforeCall(Operation operation) {
  // The plant is asked first, so even a call that ends as notOpen has reached it.
  const FaultDecision decision = plant_->beforeCall(operation);
  const std::optional<uint32_t> dropAfter = plant_->dropAfterCalls();
  const std::scoped_lock lock(mutex_);
  if (!cpu_) return {result::notOpen};
  if (dropped_) return {result::connectionDropped};
  ++calls_;
  // With a limit of 3, calls 1 to 3 pass and the fourth drops the link, which stays dropped until
  // close() and a new open().
  if (dropAfter && calls_ > *dropAfter) {
    dropped_ = true;
    return {result::connectionDropped};
  }
  return decision;
}

}  // namespace Morvane::sim
