// Clients turned away without a thread of their own (beyond the connection limit, or when no
// thread can be made for them): each has its greeting read and is answered with a refusal that
// it shows its caller, all on the listener's thread, and is closed after a second at the latest.
#pragma once

#include <asio/io_context.hpp>

#include <cstddef>
#include <string>

#include "transport/endpoint.h"

namespace Morvane::agent {

class Refusals {
 public:
  explicit Refusals(asio::io_context& io) : io_(io) {}

  // Answers `stream`'s greeting with `reason`. Beyond a few dozen refusals under way at once, the
  // connection is closed without an answer.
  void refuse(transport::Stream stream, const std::string& reason);

 private:
  struct Pending;

  asio::io_context& io_;
  std::size_t underWay_ = 0;
};

}  // namespace Morvane::agent
