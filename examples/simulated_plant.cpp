// Runs an example against the simulated plant: linked into the example's program, it registers
// the simulator's classes over the built-in plant before main starts and revokes them after main
// returns, so the example's own code, unchanged, reaches the plant instead of a real server.
#include <morvane/com_apartment.h>
#include <morvane/sim/in_process_server.h>

namespace {

struct SimulatedPlant {
  Morvane::ComApartment com;  // the registration needs a thread set up for COM
  Morvane::sim::InProcessServer server{Morvane::sim::Plant::makeDefault()};
};

const SimulatedPlant plant;

}  // namespace
