// Which server the tool drives: the simulated plant, registered in this process, or the server
// registered on the machine. Only server_choice.cpp knows the simulator; every other file of the
// tool uses the library's public API alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Morvane::sim {
class Plant;
}

namespace Morvane::cli {

struct ServerRequest {
  bool simulate = false;                // --sim given (always so on a build without a server)
  std::optional<std::string> scenario;  // --sim FILE: the plant of that scenario file
  std::optional<std::string> plant;     // --plant NAME (or MORVANE_PLANT): a served plant
};

// The server for the life of a command, with the thread set up for COM. Wrappers must be
// released before it ends.
class Server {
 public:
  virtual ~Server() = default;
  // True for the simulated plant: nothing written there reaches a machine.
  virtual bool simulated() const = 0;
  // What is known about a result code (the simulator's table, the runtime's message), or empty.
  virtual std::string describe(int32_t code) const = 0;
};

// Starts what the request asks for. On a build without a registered server the simulated plant
// is always used; the first time, a note on err says so. Throws Failure: a scenario that does
// not load (exit status 2), a thread that cannot be set up for COM (3). A served plant (--plant)
// is reached by the tool over Morvane::remote; the tool over the library itself refuses it here
// (exit status 2): its executable hands such a command over (toolServer).
std::unique_ptr<Server> startServer(const ServerRequest& request, std::ostream& err);

// The server registered on the machine, whatever the build; where none is (every Linux build),
// each object's creation fails. For tests of what the tool says without a server.
std::unique_ptr<Server> registeredServer();

// The simulated plant `plant`, for tests that drive the plant themselves.
std::unique_ptr<Server> simulatedServer(std::shared_ptr<sim::Plant> plant);

using ServerStarter = std::function<std::unique_ptr<Server>(const ServerRequest&, std::ostream&)>;

// The executable's server choice, given its command line (program name first): startServer,
// except that the tool over the library itself hands a command for a served plant to
// morvane-remote beside it (the same tool over Morvane::remote) and ends with its exit status,
// never returning (server_choice_hand_over.cpp); it cannot be started: Failure, exit status 3.
ServerStarter toolServer(const std::vector<std::string>& commandLine);

}  // namespace Morvane::cli
