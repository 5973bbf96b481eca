// What the agent's listening loop needs of the platform: the endpoint it serves (one agent per
// endpoint), the next admitted client, the end of a client's connection, and the watch on the
// process that started it.
#pragma once

#include <asio/io_context.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/agent.h"
#include "transport/endpoint.h"

namespace Morvane::agent {

// Another agent serves the endpoint already.
class EndpointServed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ListeningEndpoint {
 public:
  // Takes the endpoint of `settings`: EndpointServed when another agent serves it,
  // transport::TransportError when it cannot be made safely.
  ListeningEndpoint(asio::io_context& io, const AgentSettings& settings);
  ~ListeningEndpoint();
  ListeningEndpoint(const ListeningEndpoint&) = delete;
  ListeningEndpoint& operator=(const ListeningEndpoint&) = delete;

  // Where clients reach it, for the log.
  std::string where() const;

  // Waits for the next client. `admitted` gets a connection whose peer runs as this user;
  // a peer of another user is refused here, with a logged line, and the wait goes on. `dropped`
  // gets what made one connection fail before it was admitted (a peer gone at once, a reset, the
  // process out of descriptors: `backOff` then asks for a pause before the next wait); the
  // caller starts the next wait.
  void acceptNext(std::function<void(transport::Stream)> admitted,
                  std::function<void(const std::string& problem, bool backOff)> dropped);

  // Ends the listening (the endpoint goes when the object does).
  void close();

  // Ends a client's connection from another thread, so that its reads fail.
  static void endConnection(transport::Stream::native_handle_type connection);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Calls `gone` on the io_context's thread once the process `parent` has ended.
class ParentWatch {
 public:
  ParentWatch(asio::io_context& io, int64_t parent, std::function<void()> gone);
  ~ParentWatch();
  ParentWatch(const ParentWatch&) = delete;
  ParentWatch& operator=(const ParentWatch&) = delete;

  // Whether `parent` is this process's parent and still runs.
  static bool running(int64_t parent);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Morvane::agent
