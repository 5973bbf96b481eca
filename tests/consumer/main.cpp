// Builds against the public headers only, as an application would, with the README's example
// (`readTenWords`, compiled from the README itself).
#include <morvane/morvane.h>

#include <cstdint>
#include <vector>

// The generated version header is reachable through the target.
static_assert(MORVANE_VERSION ==
              MORVANE_VERSION_MAJOR * 10000 + MORVANE_VERSION_MINOR * 100 + MORVANE_VERSION_PATCH);

int32_t readTenWords(std::vector<uint64_t>& values);

int main(int argc, char**) {
  // Not run: there is no server to talk to where this is built.
  std::vector<uint64_t> values;
  if (argc > 1) return readTenWords(values) == 0 ? 0 : 1;
  Morvane::ECMOPEN parameters;
  return parameters.lStationNumber == 0xFF ? 0 : 1;
}
