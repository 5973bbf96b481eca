// One open connection to the agent: connecting (starting the agent when none answers), the
// checks of who serves the endpoint and which protocol it speaks, and timed exchanges.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <morvane/agent.h>

namespace Morvane::remote {

// A failure of the link: what happened, and the message without the operation.
class LinkError : public std::runtime_error {
 public:
  using Kind = AgentError::Kind;
  // An agent that cannot be reached nor started.
  explicit LinkError(const std::string& message) : LinkError(Kind::unreachable, message) {}
  LinkError(Kind happened, const std::string& message)
      : std::runtime_error(message), kind(happened) {}
  Kind kind;
};

// An agent that this client started ended before it served: its exit status and its own last
// line saying why (empty when it wrote none).
class AgentStartFailure : public LinkError {
 public:
  AgentStartFailure(const std::string& message, int exitStatus, std::string ownLine)
      : LinkError(Kind::notStarted, message), status(exitStatus), reason(std::move(ownLine)) {}
  int status;
  std::string reason;
};

class Link {
 public:
  // Connects to the agent of `options`; LinkError when none can be reached or started, when the
  // endpoint is another user's or the agent refuses this client's protocol version.
  explicit Link(const AgentOptions& options);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Sends a whole message and waits for the answer's payload, which stays in the link's receive
  // buffer until the next exchange (the buffer keeps the room of the largest answer so far);
  // LinkError when the connection breaks or no answer has come within the time limit.
  std::span<const uint8_t> exchange(std::span<const uint8_t> message);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Test seam: the protocol version that new links announce (the real one unless set).
void announceProtocolVersionForTests(uint32_t version);

}  // namespace Morvane::remote
