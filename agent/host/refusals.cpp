// The refusals of clients, answered asynchronously on the listener's thread.
#include "host/refusals.h"

#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <array>
#include <chrono>
#include <memory>

#include "protocol/handshake.h"

namespace Morvane::agent {

namespace {

constexpr std::size_t kMostUnderWay = 64;
constexpr auto kTimeToAnswer = std::chrono::seconds(1);
// A greeting is a few dozen bytes: anything longer is not read.
constexpr std::size_t kLongestGreeting = 256;

}  // namespace

struct Refusals::Pending : std::enable_shared_from_this<Pending> {
  Pending(asio::io_context& io, transport::Stream connection, const std::string& reason,
          std::size_t& count)
      : stream(std::move(connection)), timer(io), underWay(count) {
    ++underWay;
    protocol::Writer out(protocol::kWelcomeFields);
    protocol::writeWelcome(out, {protocol::kProtocolVersion, false, reason});
    static_cast<void>(out.finish());
    answer = out.takeStorage();
  }
  ~Pending() { --underWay; }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  void start() {
    timer.expires_after(kTimeToAnswer);
    timer.async_wait([self = shared_from_this()](std::error_code error) {
      if (!error) self->close();
    });
    asio::async_read(stream, asio::buffer(prefix),
                     [self = shared_from_this()](std::error_code error, std::size_t) {
                       if (error) return self->close();
                       self->readGreeting();
                     });
  }

  void readGreeting() {
    std::size_t length = 0;
    for (std::size_t i = 0; i < prefix.size(); ++i) length |= std::size_t{prefix[i]} << (8U * i);
    if (length > kLongestGreeting) return answerIt();
    greeting.resize(length);
    asio::async_read(stream, asio::buffer(greeting),
                     [self = shared_from_this()](std::error_code error, std::size_t) {
                       if (error) return self->close();
                       self->answerIt();
                     });
  }

  void answerIt() {
    asio::async_write(stream, asio::buffer(answer.data(), answer.size()),
                      [self = shared_from_this()](std::error_code, std::size_t) { self->close(); });
  }

  void close() {
    std::error_code ignored;
    timer.cancel();
    stream.close(ignored);
  }

  transport::Stream stream;
  asio::steady_timer timer;
  std::size_t& underWay;
  std::array<uint8_t, protocol::kLengthBytes> prefix{};
  std::vector<uint8_t> greeting;
  protocol::MessageBytes answer;
};

void Refusals::refuse(transport::Stream stream, const std::string& reason) {
  if (underWay_ >= kMostUnderWay) return;
  std::make_shared<Pending>(io_, std::move(stream), reason, underWay_)->start();
}

}  // namespace Morvane::agent
