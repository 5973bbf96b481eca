// The SLMP service: a TCP acceptor with one bounded client per connection, a UDP socket that
// answers one frame per datagram, both on one thread that never waits on a client.
#include "morvane/slmp/service.h"

#include <morvane/sim/slmp.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <cstring>
#include <iostream>
#include <thread>

#include "morvane/slmp/frame.h"

namespace Morvane::slmp {
namespace {

using asio::ip::tcp;
using asio::ip::udp;
using Bytes = std::vector<uint8_t>;

// One monitoring-timer unit.
constexpr std::chrono::milliseconds timerUnit{250};
// How long the acceptor rests after the system refused a connection (no descriptors left).
constexpr std::chrono::milliseconds acceptRest{100};
// How many tries a free port for both TCP and UDP may take.
constexpr int portTries = 20;

// What one request frame gets: its answer, when to send it, or nothing at all.
struct Outcome {
  Bytes answer;
  std::chrono::milliseconds delay{0};
  bool discarded = false;  // the monitoring timer ran out before the answer was ready
};

Outcome answerFrame(sim::Plant& plant, sim::CpuIndex cpu, std::span<const uint8_t> frame) {
  const Request request = decodeRequest(frame);
  if (request.endCode != 0) return {encodeEndCode(request, request.endCode)};
  const sim::SlmpAnswer answer = plant.slmp(cpu, request.header.network, request.header.station,
                                            request.header.ioNumber, request.commandPart);
  Outcome outcome;
  outcome.answer = answer.result == 0
                       ? encodeAnswer(request, answer.answer)
                       : encodeEndCode(request, sim::slmp::endCode::wrongDestination);
  // The plant's call delay stands for the time the CPU takes to answer; a monitoring timer
  // shorter than that gives up waiting, and the late answer is discarded.
  outcome.delay = plant.callDelay();
  outcome.discarded =
      request.monitoringTimer != 0 && outcome.delay > timerUnit * request.monitoringTimer;
  return outcome;
}

std::string describe(const tcp::endpoint& endpoint) {
  return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

}  // namespace

struct Service::Impl {
  Impl(std::shared_ptr<sim::Plant> p, ServiceSettings s)
      : plant(std::move(p)), settings(std::move(s)), acceptor(io), udpSocket(io), acceptPause(io) {}

  void log(const std::string& line) const {
    if (settings.log) {
      settings.log(line);
    } else {
      std::cerr << "morvane slmp: " + line + "\n" << std::flush;
    }
  }

  void bind();
  void accept();
  void receive();

  std::shared_ptr<sim::Plant> plant;
  ServiceSettings settings;
  asio::io_context io;
  tcp::acceptor acceptor;
  udp::socket udpSocket;
  asio::steady_timer acceptPause;
  Bytes datagram;
  udp::endpoint sender;
  std::size_t pendingDatagrams = 0;  // delayed UDP answers not yet sent
  std::atomic<uint64_t> requests{0};
  std::atomic<uint64_t> dropped{0};
  std::atomic<std::size_t> clients{0};
  std::thread thread;
};

namespace {

// One TCP client: at most one frame of the limit's size read ahead and one answer on its way;
// nothing more is read until the answer has gone, so a client that never reads holds no more.
class TcpClient : public std::enable_shared_from_this<TcpClient> {
 public:
  TcpClient(Service::Impl& service, tcp::socket socket)
      : service_(service),
        socket_(std::move(socket)),
        idle_(service.io),
        delay_(service.io),
        in_(service.settings.limits.maxFrameBytes) {
    std::error_code error;
    peer_ = describe(socket_.remote_endpoint(error));
  }

  void start() {
    ++service_.clients;
    armIdle();
    process();
  }

 private:
  void armIdle() {
    idle_.expires_after(service_.settings.limits.idle);
    idle_.async_wait([self = shared_from_this()](const std::error_code& error) {
      if (error || self->closed_) return;
      self->drop(self->writing_ ? "did not take its answer within the idle time"
                                : "sent nothing within the idle time");
    });
  }

  void readMore() {
    socket_.async_read_some(
        asio::buffer(in_.data() + filled_, in_.size() - filled_),
        [self = shared_from_this()](const std::error_code& error, std::size_t n) {
          if (self->closed_) return;
          if (error) {
            if (self->filled_ > 0) {
              self->drop("left with " + std::to_string(self->filled_) +
                         " bytes of an unfinished frame");
            } else {
              self->close();
            }
            return;
          }
          self->filled_ += n;
          self->armIdle();
          self->process();
        });
  }

  // Answers the frames that have come whole, one at a time, then reads on.
  void process() {
    const std::size_t limit = service_.settings.limits.maxFrameBytes;
    const FrameScan scan = scanFrame(std::span(in_.data(), filled_), limit);
    switch (scan.status) {
      case FrameScan::Status::NeedMore:
        // The reader refuses a frame above the limit, so the buffer never fills; kept as a
        // guard all the same, since a read into no room would end at once, again and again.
        if (filled_ == in_.size()) {
          drop("filled the frame buffer without a frame");
          return;
        }
        readMore();
        return;
      case FrameScan::Status::Invalid:
        drop("sent bytes that begin no SLMP frame");
        return;
      case FrameScan::Status::TooLong: {
        Request request;
        request.header = scan.header;
        reason_ = "sent a frame of " + std::to_string(scan.size) + " bytes, over the limit of " +
                  std::to_string(limit);
        send(encodeEndCode(request, sim::slmp::endCode::frameTooLong), true);
        return;
      }
      case FrameScan::Status::Complete:
        break;
    }
    Outcome outcome =
        answerFrame(*service_.plant, service_.settings.cpu, std::span(in_.data(), scan.size));
    ++service_.requests;
    std::memmove(in_.data(), in_.data() + scan.size, filled_ - scan.size);
    filled_ -= scan.size;
    if (outcome.discarded) {
      process();
      return;
    }
    if (outcome.delay.count() == 0) {
      send(std::move(outcome.answer), false);
      return;
    }
    delay_.expires_after(outcome.delay);
    delay_.async_wait([self = shared_from_this(),
                       answer = std::move(outcome.answer)](const std::error_code& error) mutable {
      if (!error && !self->closed_) self->send(std::move(answer), false);
    });
  }

  void send(Bytes answer, bool thenDrop) {
    out_ = std::move(answer);
    writing_ = true;
    asio::async_write(
        socket_, asio::buffer(out_),
        [self = shared_from_this(), thenDrop](const std::error_code& error, std::size_t) {
          if (self->closed_) return;
          self->writing_ = false;
          if (thenDrop) {
            self->drop(self->reason_);
            return;
          }
          if (error) {
            self->close();
            return;
          }
          self->armIdle();
          self->process();
        });
  }

  void drop(const std::string& reason) {
    ++service_.dropped;
    service_.log("dropped client " + peer_ + ": " + reason);
    close();
  }

  void close() {
    if (closed_) return;
    closed_ = true;
    --service_.clients;
    idle_.cancel();
    delay_.cancel();
    std::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  Service::Impl& service_;
  tcp::socket socket_;
  asio::steady_timer idle_;
  asio::steady_timer delay_;
  Bytes in_;  // the limit's size, from the start
  std::size_t filled_ = 0;
  Bytes out_;
  std::string peer_;
  std::string reason_;
  bool writing_ = false;
  bool closed_ = false;
};

}  // namespace

void Service::Impl::bind() {
  const asio::ip::address address = asio::ip::make_address(settings.address);
  for (int attempt = 0;; ++attempt) {
    tcp::acceptor tcpAcceptor(io);
    tcpAcceptor.open(address.is_v6() ? tcp::v6() : tcp::v4());
    tcpAcceptor.set_option(tcp::acceptor::reuse_address(true));
    tcpAcceptor.bind({address, settings.port});
    const uint16_t port = tcpAcceptor.local_endpoint().port();
    udp::socket udp(io);
    udp.open(address.is_v6() ? udp::v6() : udp::v4());
    std::error_code error;
    udp.bind({address, port}, error);
    if (error && (settings.port != 0 || attempt + 1 == portTries)) {
      throw std::system_error(error, "UDP port " + std::to_string(port));
    }
    if (error) continue;
    tcpAcceptor.listen();
    acceptor = std::move(tcpAcceptor);
    udpSocket = std::move(udp);
    return;
  }
}

void Service::Impl::accept() {
  acceptor.async_accept([this](const std::error_code& error, tcp::socket socket) {
    if (error == asio::error::operation_aborted) return;
    if (error) {
      log("cannot take a client now: " + error.message());
      acceptPause.expires_after(acceptRest);
      acceptPause.async_wait([this](const std::error_code& e) {
        if (!e) accept();
      });
      return;
    }
    if (clients >= settings.limits.maxConnections) {
      std::error_code ignored;
      ++dropped;
      log("refused client " + describe(socket.remote_endpoint(ignored)) + ": " +
          std::to_string(settings.limits.maxConnections) + " clients are connected (the limit)");
      socket.close(ignored);
    } else {
      std::make_shared<TcpClient>(*this, std::move(socket))->start();
    }
    accept();
  });
}

// One datagram is one frame: anything else is left unanswered.
void Service::Impl::receive() {
  udpSocket.async_receive_from(
      asio::buffer(datagram), sender, [this](const std::error_code& error, std::size_t n) {
        if (error == asio::error::operation_aborted) return;
        const std::size_t limit = settings.limits.maxFrameBytes;
        const FrameScan scan = scanFrame(std::span(datagram.data(), n), limit);
        if (!error && scan.status == FrameScan::Status::Complete && scan.size == n) {
          Outcome outcome = answerFrame(*plant, settings.cpu, std::span(datagram.data(), n));
          ++requests;
          auto answer = std::make_shared<Bytes>(std::move(outcome.answer));
          const auto to = sender;
          auto sendIt = [this, answer, to] {
            udpSocket.async_send_to(asio::buffer(*answer), to,
                                    [answer](const std::error_code&, std::size_t) {});
          };
          if (!outcome.discarded && outcome.delay.count() == 0) sendIt();
          // A delayed answer waits on a timer of its own, as many as TCP clients may be.
          if (!outcome.discarded && outcome.delay.count() > 0 &&
              pendingDatagrams < settings.limits.maxConnections) {
            ++pendingDatagrams;
            auto timer = std::make_shared<asio::steady_timer>(io, outcome.delay);
            timer->async_wait([this, timer, sendIt](const std::error_code& e) {
              --pendingDatagrams;
              if (!e) sendIt();
            });
          }
        }
        receive();
      });
}

Service::Service(std::shared_ptr<sim::Plant> plant, ServiceSettings settings)
    : impl_(std::make_unique<Impl>(std::move(plant), std::move(settings))) {
  if (impl_->settings.cpu >= impl_->plant->cpuCount()) {
    throw std::invalid_argument("no CPU " + std::to_string(impl_->settings.cpu) + " in the plant");
  }
  impl_->bind();
  // One byte more than the limit, so that a longer datagram is seen to be longer.
  impl_->datagram.resize(impl_->settings.limits.maxFrameBytes + 1);
  impl_->accept();
  impl_->receive();
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

Service::~Service() {
  impl_->io.stop();
  impl_->thread.join();
}

uint16_t Service::port() const noexcept {
  std::error_code ignored;
  return impl_->acceptor.local_endpoint(ignored).port();
}

ServiceCounts Service::counts() const { return {impl_->requests, impl_->dropped, impl_->clients}; }

}  // namespace Morvane::slmp
