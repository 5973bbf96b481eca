// A link's exchanges, on any platform: the greeting with the protocol version, and whole
// messages within the call time limit.
#include "remote/link.h"

#include <asio/read.hpp>
#include <asio/write.hpp>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/time.h>
#endif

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

#ifndef _WIN32

// One request and its answer with blocking calls; LinkError as the asynchronous form raises.
class BlockingExchange {
 public:
  using Clock = std::chrono::steady_clock;

  BlockingExchange(int socket, std::chrono::milliseconds limit, bool& timeOutSet)
      : socket_(socket), limit_(limit), deadline_(Clock::now() + limit), timeOutSet_(timeOutSet) {}

  // Sends `message` and receives the answer into `answer` (length prefix first); the payload's
  // length.
  std::size_t run(std::span<const uint8_t> message, protocol::MessageBytes& answer) {
    if (!timeOutSet_) setTimeOuts(limit_);
    for (std::size_t sent = 0; sent < message.size();) {
      const ssize_t put =
          ::send(socket_, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) broke(put == 0 ? 0 : errno);
      sent += static_cast<std::size_t>(put);
      if (sent < message.size()) shortenTimeOuts();
    }
    // The first receive waits within the whole limit: a call that sent at once has spent none.
    if (answer.size() < kFirstRoom) answer.resize(kFirstRoom);
    // The prefix, and most often the whole answer with it.
    std::size_t got = receive(answer.data(), answer.size(), 0);
    while (got < protocol::kLengthBytes) {
      shortenTimeOuts();
      got += receive(answer.data() + got, answer.size() - got, 0);
    }
    std::size_t length = 0;
    try {
      length = protocol::payloadLength(std::span(answer).first<protocol::kLengthBytes>());
    } catch (const protocol::ProtocolError& refused) {
      throw LinkError(LinkError::Kind::garbled,
                      std::string("the agent's answer broke the protocol: ") + refused.what());
    }
    const std::size_t whole = protocol::kLengthBytes + length;
    if (got > whole) {
      throw LinkError(LinkError::Kind::garbled,
                      "the agent's answer broke the protocol: " + std::to_string(got - whole) +
                          " bytes after its end");
    }
    if (answer.size() < whole) answer.resize(whole);
    while (got < whole) {
      shortenTimeOuts();
      got += receive(answer.data() + got, whole - got, MSG_WAITALL);
    }
    return length;
  }

 private:
  // Room for the first receive: a small answer comes whole, a large one with its head.
  static constexpr std::size_t kFirstRoom = std::size_t{64} << 10;

  std::size_t receive(uint8_t* into, std::size_t size, int flags) {
    for (;;) {
      const ssize_t got = ::recv(socket_, into, size, flags);
      if (got > 0) return static_cast<std::size_t>(got);
      if (got < 0 && errno == EINTR) continue;
      broke(got == 0 ? 0 : errno);
    }
  }

  // After the first call the time-outs are what is left of the limit, so that the whole
  // exchange stays within it; the next exchange sets them back.
  void shortenTimeOuts() {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now());
    if (left.count() <= 0) broke(EAGAIN);
    setTimeOuts(left);
    timeOutSet_ = false;
  }

  void setTimeOuts(std::chrono::microseconds time) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(time.count() / 1000000);
    value.tv_usec = static_cast<suseconds_t>(time.count() % 1000000);
    if (::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof(value)) != 0 ||
        ::setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof(value)) != 0) {
      broke(errno);
    }
    timeOutSet_ = true;
  }

  // `error` 0: the agent closed the connection.
  [[noreturn]] void broke(int error) const {
    if (error == EAGAIN || error == EWOULDBLOCK) {
      throw LinkError(LinkError::Kind::slow, "no answer from the agent within " +
                                                 std::to_string(limit_.count()) +
                                                 " ms: it is slow or hangs");
    }
    if (error == 0 || error == ECONNRESET || error == EPIPE) {
      throw LinkError(LinkError::Kind::stopped,
                      std::string("the agent closed the connection (") +
                          (error == 0 ? "end of file" : std::strerror(error)) + ")");
    }
    throw LinkError(LinkError::Kind::stopped,
                    std::string("the connection to the agent broke: ") + std::strerror(error));
  }

  int socket_;
  std::chrono::milliseconds limit_;
  Clock::time_point deadline_;
  bool& timeOutSet_;
};

#endif

struct Link::State {
  asio::io_context io;
  transport::Stream stream{io};
  std::chrono::milliseconds limit{};
  // The latest answer (Linux: with its length prefix); never cleared, since each read fills
  // exactly the answer, and kept at the room of the largest so far.
  protocol::MessageBytes received;
  // The socket's time-outs are `limit` (Linux; false after an exchange that shortened them).
  bool timeOutSet = false;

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

#ifndef _WIN32
  // Linux: blocking calls on the socket, as a plain round trip makes them (the request in one
  // send; the answer, prefix and payload, in one receive when it fits the buffer), each bounded
  // by the kernel's time-out on the socket.
  std::span<const uint8_t> exchange(std::span<const uint8_t> message) {
    BlockingExchange blocking{stream.native_handle(), limit, timeOutSet};
    const std::size_t length = blocking.run(message, received);
    return std::span<const uint8_t>(received).subspan(protocol::kLengthBytes, length);
  }
#else
  // Windows: overlapped reads and writes of the pipe, run within the limit.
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
#endif
};

Link::Link(const AgentOptions& options) : state_(std::make_unique<State>()) {
  state_->limit = callTimeLimit(options);
  try {
    connectOrStart(state_->io, options, [this](transport::Stream stream) {
      state_->stream = std::move(stream);
#ifndef _WIN32
      // Exchanges block, each bounded by the socket's time-outs.
      state_->stream.native_non_blocking(false);
#endif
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
