// The endpoint name that agents and clients agree on.
#include <cstdlib>

#include "transport/endpoint.h"

namespace Morvane::transport {

std::string endpointName(const std::string& requested) {
  std::string name = requested;
  if (name.empty()) {
    const char* configured = std::getenv("MORVANE_AGENT_ENDPOINT");
    // A variable set to an empty string counts as unset, so the name is never empty from here on
    // and front() below has a character to read.
    name = configured == nullptr || *configured == '\0' ? "agent" : configured;
  }
  // userEndpoint builds the socket and lock paths from this name, so a '/' must not pass: for
  // "a/b" the search returns 1, not npos.
  const bool valid = name.size() <= 64 && name.find_first_not_of(
                                              "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRS"
                                              "TUVWXYZ0123456789._-") == std::string::npos;
  if (!valid || name.front() == '.') {
    throw TransportError("the agent endpoint name \"" + name +
                         "\" may hold only letters, digits, '.', '_' and '-' (at most 64, not "
                         "starting with '.')");
  }
  return name;
}

}  // namespace Morvane::transport
