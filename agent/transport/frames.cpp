// Blocking message reads and writes.
#include "transport/frames.h"

#include <asio/read.hpp>
#include <asio/write.hpp>

#include <array>

#include "protocol/message.h"

namespace Morvane::transport {

std::vector<uint8_t> readMessage(Stream& stream) {
  std::array<uint8_t, protocol::kLengthBytes> prefix{};
  std::error_code error;
  asio::read(stream, asio::buffer(prefix), error);
  if (error == asio::error::eof) throw TransportError("the peer closed the connection");
  if (error) throw TransportError("reading failed: " + error.message());
  std::vector<uint8_t> payload(protocol::payloadLength(prefix));
  asio::read(stream, asio::buffer(payload), error);
  // A message cut short is a malformed one, not a peer that went away between messages.
  if (error) {
    throw protocol::ProtocolError("a message of " + std::to_string(payload.size()) +
                                  " bytes ended early: " + error.message());
  }
  return payload;
}

void writeMessage(Stream& stream, std::span<const uint8_t> message) {
  std::error_code error;
  asio::write(stream, asio::buffer(message.data(), message.size()), error);
  if (error) throw TransportError("writing failed: " + error.message());
}

}  // namespace Morvane::transport
