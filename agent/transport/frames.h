// Whole messages over a stream, blocking: the length prefix, then exactly that many bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "transport/endpoint.h"

namespace Morvane::transport {

// The next message's payload. TransportError when the stream ends or fails between messages,
// protocol::ProtocolError for a length beyond the limit or a message cut short.
std::vector<uint8_t> readMessage(Stream& stream);

// A whole message, length prefix included, as protocol::Writer::finish() gives it.
void writeMessage(Stream& stream, std::span<const uint8_t> message);

}  // namespace Morvane::transport
