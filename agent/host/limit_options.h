// The options of morvane-agent that set its client limits (docs/agent.md), with the defaults of
// ClientLimits.
#pragma once

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdint>

#include "host/client_limits.h"

namespace Morvane::agent {

class LimitOptions {
 public:
  explicit LimitOptions(CLI::App& app) {
    const ClientLimits defaults;
    maxClients_ = static_cast<int64_t>(defaults.maxClients);
    greetingMs_ = defaults.greetingTimeLimit.count();
    messageMs_ = defaults.messageTimeLimit.count();
    incomingMiB_ = static_cast<int64_t>(defaults.incomingBytes >> 20U);
    app.add_option("--max-clients", maxClients_, "clients served at once; one more is refused")
        ->default_val(maxClients_)
        ->check(CLI::Range(int64_t{1}, int64_t{400}));
    app.add_option("--greeting-time-limit-ms", greetingMs_,
                   "time from a connection to its client's whole greeting")
        ->default_val(greetingMs_)
        ->check(CLI::Range(int64_t{100}, int64_t{3600000}));
    app.add_option("--message-time-limit-ms", messageMs_,
                   "time from a message's first byte to its last")
        ->default_val(messageMs_)
        ->check(CLI::Range(int64_t{100}, int64_t{3600000}));
    app.add_option("--incoming-limit-mib", incomingMiB_,
                   "MiB that the incoming messages of all clients may hold together")
        ->default_val(incomingMiB_)
        ->check(CLI::Range(int64_t{1}, int64_t{2048}));
  }

  // The limits as the parsed command line sets them.
  ClientLimits limits() const {
    ClientLimits limits;
    limits.maxClients = static_cast<std::size_t>(maxClients_);
    limits.greetingTimeLimit = std::chrono::milliseconds(greetingMs_);
    limits.messageTimeLimit = std::chrono::milliseconds(messageMs_);
    limits.incomingBytes = static_cast<std::size_t>(incomingMiB_) << 20U;
    return limits;
  }

 private:
  int64_t maxClients_ = 0;
  int64_t greetingMs_ = 0;
  int64_t messageMs_ = 0;
  int64_t incomingMiB_ = 0;
};

}  // namespace Morvane::agent
