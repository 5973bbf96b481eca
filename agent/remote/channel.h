// The client's one connection to the agent, shared by every wrapper of the process: calls take
// turns on it, each waits for its answer within the time limit. Any failure ends the connection;
// the wrappers it held then raise AgentError, new ones open a new connection.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <morvane/agent.h>

#include "protocol/message.h"

namespace Morvane::remote {

struct Operation {
  const char* className;
  const char* name;
};

class Link;

class Channel {
 public:
  // The process's channel; never destroyed, so wrappers released during exit still find it.
  static Channel& instance();

  Channel();
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  void configure(const AgentOptions& options);

  // Opens the connection when there is none; AgentError when it cannot.
  void connect(const Operation& what);

  // A handle for a new object, on the current connection (opened now when there is none).
  uint64_t newHandle(const Operation& what);

  // Sends one message and hands the answer's payload to `consume(std::span<const uint8_t>)`,
  // under the channel's lock: the payload is held in the connection's receive buffer, which the
  // next exchange overwrites. `handles` are the objects the message names (0 for none): each
  // must belong to the current connection. AgentError on any failure, and when `consume` throws
  // protocol::ProtocolError for an answer that breaks the protocol (the connection ends then).
  template <class Consume>
  void exchange(std::span<const uint8_t> message, std::initializer_list<uint64_t> handles,
                const Operation& what, Consume&& consume) {
    const std::lock_guard lock(mutex_);
    const std::span<const uint8_t> answer = send(message, handles, what);
    try {
      consume(answer);
    } catch (const protocol::ProtocolError& broken) {
      fail(what, AgentError::Kind::garbled,
           std::string("the agent's answer broke the protocol: ") + broken.what());
    }
  }

  // Like exchange, but quiet: false when there is no connection for `handle` or it fails.
  bool tryExchange(std::span<const uint8_t> message, uint64_t handle) noexcept;

  // Ends the connection now, as an ended process would (the agent releases its objects).
  void disconnect();

 private:
  void openLink(const Operation& what);
  // One exchange on the current connection, the lock held; the answer's payload.
  std::span<const uint8_t> send(std::span<const uint8_t> message,
                                std::initializer_list<uint64_t> handles, const Operation& what);
  [[noreturn]] void fail(const Operation& what, AgentError::Kind kind, const std::string& problem);
  void checkHandles(std::initializer_list<uint64_t> handles, const Operation& what);

  std::mutex mutex_;
  AgentOptions options_;
  std::unique_ptr<Link> link_;
  uint64_t firstHandle_ = 1;
  uint64_t nextHandle_ = 1;
  std::string ended_;
};

}  // namespace Morvane::remote
