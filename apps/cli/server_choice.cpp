// The simulated plant in this process or the registered server, and the texts of their codes.
#include "server_choice.h"

#include <morvane/com_apartment.h>
#include <morvane/sim/in_process_server.h>
#include <morvane/sim/plant.h>
#include <morvane/sim/result_codes.h>

#include "failure.h"
#include "runtime_message.h"

namespace Morvane::cli {
namespace {

#ifdef _WIN32
constexpr bool kRegisteredServerExists = true;
#else
constexpr bool kRegisteredServerExists = false;
#endif

void requireApartment(const ComApartment& apartment) {
  if (apartment.result() < 0)
    throw Failure(ExitStatus::Connection,
                  resultLine("setting up the thread for COM", apartment.result(),
                             runtimeMessage(apartment.result())));
}

class Registered final : public Server {
 public:
  Registered() { requireApartment(apartment_); }
  bool simulated() const override { return false; }
  std::string describe(int32_t code) const override { return runtimeMessage(code); }

 private:
  ComApartment apartment_;
};

class Simulated final : public Server {
 public:
  // With live, the plant's clock runs while the command works: at the scenario's period, or
  // every 100 ms when it names none.
  Simulated(std::shared_ptr<sim::Plant> plant, bool live) : plant_(std::move(plant)) {
    requireApartment(apartment_);
    registration_.emplace(plant_);
    if (live) clock_.emplace(plant_, sim::livePeriod(*plant_));
  }
  ~Simulated() override {
    clock_.reset();
    registration_.reset();
  }
  bool simulated() const override { return true; }
  std::string describe(int32_t code) const override {
    const std::string_view text = sim::describeResult(code);
    return text.empty() ? runtimeMessage(code) : std::string(text);
  }

 private:
  ComApartment apartment_;
  std::shared_ptr<sim::Plant> plant_;
  std::optional<sim::InProcessServer> registration_;
  std::optional<sim::Clock> clock_;
};

std::shared_ptr<sim::Plant> loadPlant(const ServerRequest& request) {
  if (!request.scenario) return sim::Plant::makeDefault();
  try {
    return sim::Plant::fromFile(*request.scenario);
  } catch (const sim::ScenarioError& error) {
    throw UsageError(error.what());
  }
}

}  // namespace

std::unique_ptr<Server> startServer(const ServerRequest& request, std::ostream& err) {
  if (request.plant) {
    throw UsageError("--plant " + *request.plant +
                     ": a served plant is reached through morvane-agent, which this process "
                     "does not use; the morvane executable hands it to morvane-remote");
  }
  if (kRegisteredServerExists && !request.simulate) return std::make_unique<Registered>();
  auto plant = loadPlant(request);
  if (!kRegisteredServerExists)
    err << "morvane: this build has no registered server; using the simulated plant ("
        << (request.scenario ? *request.scenario : std::string("built-in default")) << ")\n";
  return std::make_unique<Simulated>(plant, true);
}

std::unique_ptr<Server> registeredServer() { return std::make_unique<Registered>(); }

std::unique_ptr<Server> simulatedServer(std::shared_ptr<sim::Plant> plant) {
  return std::make_unique<Simulated>(std::move(plant), false);
}

}  // namespace Morvane::cli
