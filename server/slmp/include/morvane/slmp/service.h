// The SLMP face of a simulated plant: one CPU's device memory answered over TCP and UDP on one
// port, with limits on what each client may hold (connections, frame size, idle time). It runs on
// a thread of its own from construction to destruction.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <morvane/sim/plant.h>

namespace Morvane::slmp {

struct ServiceLimits {
  std::size_t maxConnections = 64;        // TCP clients at once; one more is closed at once
  std::size_t maxFrameBytes = 8192;       // a longer request ends its client (after CEE1 in TCP)
  std::chrono::milliseconds idle{30000};  // a TCP client that sends nothing for this long, or
                                          // does not take its answer, is closed
};

struct ServiceSettings {
  std::string address = "127.0.0.1";  // loopback unless given
  uint16_t port = 0;                  // 0: a free port, the same for TCP and UDP
  sim::CpuIndex cpu = 0;
  ServiceLimits limits;
  // One line per event (a dropped client, a refused one); standard error when empty.
  std::function<void(const std::string&)> log;
};

// What the service has done so far.
struct ServiceCounts {
  uint64_t requests = 0;    // frames answered or discarded, TCP and UDP
  uint64_t dropped = 0;     // TCP clients closed by the service, refused ones included
  std::size_t clients = 0;  // TCP clients connected now
};

class Service {
 public:
  // Binds TCP and UDP and starts serving; throws std::system_error when either cannot be bound.
  Service(std::shared_ptr<sim::Plant> plant, ServiceSettings settings);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  uint16_t port() const noexcept;
  ServiceCounts counts() const;

  struct Impl;  // the sockets and the thread (service.cpp)

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace Morvane::slmp
