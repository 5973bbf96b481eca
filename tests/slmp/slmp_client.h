// The tests' own SLMP client: request frames built field by field in either coding, sent over
// TCP or UDP to loopback, each exchange bounded in time.
#pragma once

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Morvane::slmp::testing {

using Bytes = std::vector<uint8_t>;

enum class Transport { Tcp, Udp };

inline void putU16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

inline std::string hex(uint32_t value, int digits) {
  std::string text;
  for (int i = digits - 1; i >= 0; --i)
    text.push_back("0123456789ABCDEF"[(value >> (4 * i)) & 0xF]);
  return text;
}

// A 3E (or, with a serial, 4E) binary request to network 0, station FF, I/O 03FF, multidrop 0.
inline Bytes binaryFrame(uint16_t command, uint16_t subcommand, const Bytes& data,
                         uint16_t timer = 16, std::optional<uint16_t> serial = std::nullopt,
                         uint8_t station = 0xFF) {
  Bytes frame{0x50, 0x00};
  if (serial) {
    frame = {0x54, 0x00};
    putU16(frame, *serial);
    putU16(frame, 0);
  }
  frame.insert(frame.end(), {0x00, station, 0xFF, 0x03, 0x00});
  putU16(frame, static_cast<uint16_t>(6 + data.size()));
  putU16(frame, timer);
  putU16(frame, command);
  putU16(frame, subcommand);
  frame.insert(frame.end(), data.begin(), data.end());
  return frame;
}

// The same in ASCII: `data` is the command's data as its characters.
inline Bytes asciiFrame(uint16_t command, uint16_t subcommand, const std::string& data,
                        uint16_t timer = 16, std::optional<uint16_t> serial = std::nullopt) {
  std::string frame = serial ? "5400" + hex(*serial, 4) + "0000" : "5000";
  frame += "00FF03FF00" + hex(static_cast<uint32_t>(12 + data.size()), 4) + hex(timer, 4) +
           hex(command, 4) + hex(subcommand, 4) + data;
  return {frame.begin(), frame.end()};
}

inline std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// One connection (TCP) or socket (UDP) to the service on 127.0.0.1.
class Client {
 public:
  // `receiveBuffer`: the TCP receive buffer's size in bytes (0: the system's).
  Client(Transport transport, uint16_t port, int receiveBuffer = 0)
      : transport_(transport), tcp_(io_), udp_(io_) {
    const auto address = asio::ip::make_address("127.0.0.1");
    if (transport == Transport::Tcp) {
      tcp_.open(asio::ip::tcp::v4());
      if (receiveBuffer > 0) tcp_.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
      tcp_.connect({address, port});
    } else {
      udp_.connect({address, port});
    }
  }

  void send(const Bytes& frame) {
    if (transport_ == Transport::Tcp) {
      asio::write(tcp_, asio::buffer(frame));
    } else {
      udp_.send(asio::buffer(frame));
    }
  }

  // The next answer frame, or none within `limit`. TCP reads its header, then the rest that its
  // length gives.
  std::optional<Bytes> receive(std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    Bytes answer(transport_ == Transport::Udp ? 65536 : 0);
    bool done = false;
    if (transport_ == Transport::Udp) {
      udp_.async_receive(asio::buffer(answer), [&](const std::error_code& e, std::size_t n) {
        if (!e) answer.resize(n);
        done = !e;
      });
    } else {
      answer.resize(2);
      asio::async_read(tcp_, asio::buffer(answer), [&](const std::error_code& e, std::size_t) {
        if (e) return;
        const bool ascii = answer[0] == 'D';
        const bool fourE = ascii ? answer[1] == '4' : answer[0] == 0xD4;
        std::size_t header = ascii ? (fourE ? 26 : 18) : (fourE ? 13 : 9);
        answer.resize(header);
        asio::async_read(
            tcp_, asio::buffer(answer.data() + 2, header - 2),
            [&, header, ascii](const std::error_code& e2, std::size_t) {
              if (e2) return;
              const std::size_t length =
                  ascii ? std::stoul(text(answer).substr(header - 4, 4), nullptr, 16)
                        : std::size_t{answer[header - 2]} | std::size_t{answer[header - 1]} << 8;
              answer.resize(header + length);
              asio::async_read(tcp_, asio::buffer(answer.data() + header, length),
                               [&](const std::error_code& e3, std::size_t) { done = !e3; });
            });
      });
    }
    io_.restart();
    io_.run_for(limit);
    if (!done) {
      cancel();
      return std::nullopt;
    }
    return answer;
  }

  std::optional<Bytes> exchange(const Bytes& frame) {
    send(frame);
    return receive();
  }

  // Whether the service has closed this connection (TCP) within `limit`.
  bool closedBy(std::chrono::milliseconds limit) {
    Bytes byte(1);
    bool closed = false;
    tcp_.async_read_some(asio::buffer(byte),
                         [&](const std::error_code& e, std::size_t) { closed = bool(e); });
    io_.restart();
    io_.run_for(limit);
    if (!closed) cancel();
    return closed;
  }

  asio::ip::tcp::socket& tcp() { return tcp_; }

 private:
  void cancel() {
    std::error_code ignored;
    tcp_.cancel(ignored);
    udp_.cancel(ignored);
    io_.restart();
    io_.run_for(std::chrono::milliseconds(100));
  }

  Transport transport_;
  asio::io_context io_;
  asio::ip::tcp::socket tcp_;
  asio::ip::udp::socket udp_;
};

}  // namespace Morvane::slmp::testing
