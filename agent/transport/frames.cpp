// Blocking message reads and writes, the room of a message grown as its bytes arrive.
#include "transport/frames.h"

#include <asio/read.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace Morvane::transport {

namespace {

// The room a message gets before its first payload byte; it then doubles with what has come,
// so a length prefix that lies costs at most this much, and a true one at most a few copies.
constexpr std::size_t kFirstRoom = std::size_t{64} << 10;

class Unguarded final : public IncomingGuard {
 public:
  void begun() override {}
  void growing(std::size_t /*bytes*/) override {}
  void whole() override {}
};

// The prefix's first bytes, or TransportError when the stream ends before any.
std::size_t readFirstBytes(Stream& stream, std::span<uint8_t> prefix) {
  std::error_code error;
  const std::size_t got = stream.read_some(asio::buffer(prefix.data(), prefix.size()), error);
  if (error == asio::error::eof) throw TransportError("the peer closed the connection");
  if (error) throw TransportError("reading failed: " + error.message());
  return got;
}

}  // namespace

protocol::MessageBytes readMessage(Stream& stream, IncomingGuard& guard) {
  std::array<uint8_t, protocol::kLengthBytes> prefix{};
  const std::size_t first = readFirstBytes(stream, prefix);
  guard.begun();
  std::error_code error;
  asio::read(stream, asio::buffer(prefix.data() + first, prefix.size() - first), error);
  if (error) throw protocol::ProtocolError("a length prefix cut short: " + error.message());
  const std::size_t length = protocol::payloadLength(prefix);

  protocol::MessageBytes payload;
  std::size_t received = 0;
  while (received < length) {
    const std::size_t room = std::min(length, std::max(kFirstRoom, 2 * received));
    guard.growing(room - payload.size());
    payload.resize(room);
    asio::read(stream, asio::buffer(payload.data() + received, room - received), error);
    // A message cut short is a malformed one, not a peer that went away between messages.
    if (error) {
      throw protocol::ProtocolError("a message of " + std::to_string(length) +
                                    " bytes ended early: " + error.message());
    }
    received = room;
  }
  guard.whole();
  return payload;
}

protocol::MessageBytes readMessage(Stream& stream) {
  Unguarded unguarded;
  return readMessage(stream, unguarded);
}

Stream onOwnReactor(Stream stream, asio::io_context& io) {
#ifdef _WIN32
  static_cast<void>(io);
  return stream;
#else
  Stream own(io);
  own.assign(asio::local::stream_protocol(), stream.release());
  return own;
#endif
}

void writeMessage(Stream& stream, const protocol::Outgoing& message) {
  std::error_code error;
  if (const auto whole = message.onePiece()) {
    asio::write(stream, asio::buffer(whole->data(), whole->size()), error);
  } else {
    // A message with held arrays, as one gathered write.
    std::vector<asio::const_buffer> pieces;
    message.eachPiece([&](std::span<const uint8_t> piece) {
      pieces.push_back(asio::buffer(piece.data(), piece.size()));
    });
    asio::write(stream, pieces, error);
  }
  if (error) throw TransportError("writing failed: " + error.message());
}

}  // namespace Morvane::transport
