// Builds against the public headers only, as an application would.
#include <morvane/morvane.h>

int main() {
  std::unique_ptr<Morvane::MRVSystemW> system;
  Morvane::ECMOPEN parameters;
  return parameters.lStationNumber == 0xFF ? 0 : 1;
}
