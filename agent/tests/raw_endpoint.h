// The agent's endpoint at the transport's level, for tests that play one side themselves: a
// client connection that sends what a test likes, and a stand-in agent that takes one client.
// One implementation per platform (the socket, the named pipe).
#pragma once

#include <asio/io_context.hpp>

#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "transport/endpoint.h"

namespace Morvane::testing {

// A connection to the agent serving `endpoint`, before any greeting.
transport::Stream connectRaw(asio::io_context& io, const std::string& endpoint);

// Ends what this side sends. A socket keeps its other half, which can still be read (true); a
// pipe has no halves and is closed whole (false).
bool endSending(transport::Stream& stream);

// Whether a read's error says the other end closed the connection.
bool closedByPeer(const std::error_code& error);

// The endpoint served by the test in place of an agent.
class StandInEndpoint {
 public:
  StandInEndpoint(asio::io_context& io, const std::string& endpoint);
  ~StandInEndpoint();
  StandInEndpoint(const StandInEndpoint&) = delete;
  StandInEndpoint& operator=(const StandInEndpoint&) = delete;

  // The first client's connection; none when the endpoint was closed or no client came within
  // 30 s.
  std::optional<transport::Stream> accept();
  // Makes a waiting accept() return none.
  void close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Morvane::testing
