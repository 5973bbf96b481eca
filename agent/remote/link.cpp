// A link's exchanges, on any platform: the greeting with the protocol version, and whole
// messages within the call time limit.
#include "remote/link.h"

#include <asio/read.hpp>
#include <asio/write.hpp>

#include <array>
#include <atomic>
#include <cstdlib>

#include "protocol/handshake.h"
#include "remote/connect.h"

namespace Morvane::remote {

namespace {

using namespace std::chrono_literals;

std::atomic<uint32_t> announcedVersion{protocol::kProtocolVersion};

std::chrono::milliseconds callTimeLimit(const AgentOptions& options) {
  if (options.callTimeLimit.count() > 0) return options.callTimeLimit;
  if (const char* configured = std::getenv("MORVANE_AGENT_TIMEOUT_MS")) {
    char* end = nullptr;
    const long long value = std::strtoll(configured, &end, 10);
    if (*end == '\0' && value > 0) return std::chrono::milliseconds(value);
  }
  return 60s;
}

}  // namespace

void announceProtocolVersionForTests(uint32_t version) { announcedVersion = version; }

struct Link::State {
  asio::io_context io;
  transport::Stream stream{io};
  std::chrono::milliseconds limit{};
  // The payload of the latest answer; never cleared, since each read fills exactly the payload.
  protocol::MessageBytes received;

  GreetingAnswer greet() {
    protocol::Writer hello(protocol::kHelloFields);
    protocol::writeHello(hello, {announcedVersion.load()});
    std::span<const uint8_t> answer;
    try {
      answer = exchange(hello.finish());
    } catch (const LinkError& error) {
      if (error.kind == LinkError::Kind::stopped) return GreetingAnswer::closed;
      throw LinkError(error.kind, std::string(error.what()) + " at the greeting");
    }
    protocol::Welcome welcome;
    try {
      protocol::Reader reader(answer);
      welcome = protocol::readWelcome(reader);
    } catch (const protocol::ProtocolError& error) {
      throw LinkError(LinkError::Kind::garbled,
                      std::string("the endpoint answered as no Morvane agent: ") + error.what());
    }
    if (!welcome.accepted) {
      throw LinkError(LinkError::Kind::refusing,
                      "the agent refused this client: " + welcome.reason);
    }
    return GreetingAnswer::welcomed;
  }

  std::span<const uint8_t> exchange(std::span<const uint8_t> message) {
    std::error_code failure;
    std::string problem;
    bool answered = false;
    std::array<uint8_t, protocol::kLengthBytes> prefix{};
    asio::async_write(stream, asio::buffer(message.data(), message.size()),
                      [&](std::error_code error, std::size_t) {
                        if (error && !failure) failure = error;
                      });
    asio::async_read(stream, asio::buffer(prefix), [&](std::error_code error, std::size_t) {
      if (error) {
        failure = error;
        return;
      }
      try {
        received.resize(protocol::payloadLength(prefix));
      } catch (const protocol::ProtocolError& refused) {
        problem = refused.what();
        return;
      }
      asio::async_read(stream, asio::buffer(received), [&](std::error_code rest, std::size_t) {
        if (rest) {
          failure = rest;
        } else {
          answered = true;
        }
      });
    });
    io.restart();
    io.run_for(limit);
    if (answered) return received;
    const bool timedOut = !failure && problem.empty();
    // Ends what is still under way, so that no handler outlives this call's variables.
    std::error_code ignored;
    stream.close(ignored);
    io.restart();
    io.poll();
    if (timedOut) {
      throw LinkError(LinkError::Kind::slow, "no answer from the agent within " +
                                                 std::to_string(limit.count()) +
                                                 " ms: it is slow or hangs");
    }
    if (!problem.empty()) {
      throw LinkError(LinkError::Kind::garbled,
                      "the agent's answer broke the protocol: " + problem);
    }
    if (failure == asio::error::eof || failure == asio::error::connection_reset ||
        failure == asio::error::broken_pipe) {
      throw LinkError(LinkError::Kind::stopped,
                      "the agent closed the connection (" + failure.message() + ")");
    }
    throw LinkError(LinkError::Kind::stopped,
                    "the connection to the agent broke: " + failure.message());
  }
};

Link::Link(const AgentOptions& options) : state_(std::make_unique<State>()) {
  state_->limit = callTimeLimit(options);
  try {
    connectOrStart(state_->io, options, [this](transport::Stream stream) {
      state_->stream = std::move(stream);
      return state_->greet();
    });
  } catch (const transport::TransportError& error) {
    throw LinkError(error.what());
  }
}

Link::~Link() = default;

std::span<const uint8_t> Link::exchange(std::span<const uint8_t> message) {
  return state_->exchange(message);
}

}  // namespace Morvane::remote
