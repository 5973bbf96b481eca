// A named plant that the agent serves until it is stopped: its SLMP face, its state file saved
// now and then, and the answers to `morvane plant`'s requests (status, save, load, stop), which
// come over the agent's own endpoint (protocol/plant_requests.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "protocol/operations.h"

namespace CLI {
class App;
}

namespace Morvane::sim {
class Plant;
}

namespace Morvane::agent {

struct PlantServiceSettings {
  std::string name;  // the plant's name; its agent serves the endpoint plantEndpoint(name)
  std::optional<uint16_t> slmpPort;  // 0: a free port
  std::string slmpAddress = "127.0.0.1";
  std::size_t slmpMaxClients = 64;
  std::size_t slmpMaxFrameBytes = 8192;
  int64_t slmpIdleSeconds = 30;
  std::optional<std::filesystem::path> stateFile;
  int64_t stateSeconds = 10;  // between two saves of the state file
  // A request to the served plant of that name in place of serving one (--plant-status,
  // --plant-stop, --plant-save FILE, --plant-load FILE), and its file.
  std::optional<protocol::Control> request;
  std::string requestFile;
};

// Asks the agent that serves the plant over its endpoint (the owner checks and the greeting of
// every client): prints the status, or one line on standard error in the words of the tool
// (`morvane: ...`), for which the tool prints nothing more. 0 done, 2 a file that cannot be
// written or read or is no scenario, 3 no agent serves the plant (or it gave no answer), 1 any
// other refusal.
int askPlant(const PlantServiceSettings& settings);

// The agent's endpoint of the plant `name`.
std::string plantEndpoint(const std::string& name);

// The options of a named plant on the agent's command line (--plant, --slmp..., --state...).
// `settings` is filled when the command line is parsed; no --plant leaves its name empty.
void addPlantServiceOptions(CLI::App& app, PlantServiceSettings& settings);

// The plant the state file holds, when it exists (ScenarioError when it cannot be read).
std::shared_ptr<sim::Plant> plantFromState(const PlantServiceSettings& settings);

// Another agent serves the plant already.
class PlantServedElsewhere : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs for the life of the named plant's agent: one SLMP service per CPU with a port
// (std::system_error when a port cannot be bound), the state saves on a thread of its own, and
// the answers to the plant requests of the agent's clients. At its end it saves the state once
// more.
class PlantService {
 public:
  PlantService(std::shared_ptr<sim::Plant> plant, PlantServiceSettings settings,
               std::string scenario);
  ~PlantService();
  PlantService(const PlantService&) = delete;
  PlantService& operator=(const PlantService&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Morvane::agent
