// A named plant that the agent serves until it is stopped: its SLMP face, its state file saved
// now and then, and the files beside the agent's endpoint through which `morvane plant` asks
// for its status and has it save, load or stop.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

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
  // A request to the served plant of that name in place of serving one: "status", "stop",
  // "save PATH", "load PATH" (--plant-status, --plant-stop, --plant-save, --plant-load).
  std::string request;
};

// Carries out settings.request against the agent that serves the plant: prints the status or
// the plant's reply. 0 done, 1 the plant refused the request, 3 no agent serves the plant.
int askPlant(const PlantServiceSettings& settings);

// The agent's endpoint of the plant `name`.
std::string plantEndpoint(const std::string& name);
// The files of the plant `name` in this user's agent directory: its status, and the request and
// reply through which it is asked to save, load or stop.
std::filesystem::path plantFile(const std::string& name, const std::string& kind);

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

// Runs for the life of the named plant's agent: the SLMP service (std::system_error when its
// port cannot be bound), the state saves and the status and requests, on a thread of its own.
// At its end it saves the state once more and removes its status.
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
