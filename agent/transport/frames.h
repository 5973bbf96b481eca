// Whole messages over a stream, blocking: the length prefix, then exactly that many bytes. The
// room for a message grows as its bytes arrive, never on the word of its length prefix alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/message.h"
#include "transport/endpoint.h"

namespace Morvane::transport {

// What a reader of untrusted peers is told as a message arrives, so that it can bound the time
// and memory that the message takes.
class IncomingGuard {
 public:
  IncomingGuard() = default;
  IncomingGuard(const IncomingGuard&) = delete;
  IncomingGuard& operator=(const IncomingGuard&) = delete;
  virtual ~IncomingGuard() = default;

  // The first bytes of a message have arrived.
  virtual void begun() = 0;
  // The message's room is about to grow by `bytes`: throws protocol::ProtocolError to refuse it.
  virtual void growing(std::size_t bytes) = 0;
  // The message is whole.
  virtual void whole() = 0;
};

// The next message's payload. TransportError when the stream ends or fails between messages,
// protocol::ProtocolError for a length beyond the limit, a message cut short, or one that
// `guard` refuses.
protocol::MessageBytes readMessage(Stream& stream, IncomingGuard& guard);
// The same, unguarded: for a peer that is trusted already (the agent, as its client sees it).
protocol::MessageBytes readMessage(Stream& stream);

// `stream` moved to `io`, a reactor that no thread runs, for a connection that one thread reads
// with blocking calls: its messages then wake that thread alone, not also the thread that runs
// the reactor it was accepted on (Linux; on Windows `stream` as it is). `io` must outlive the
// stream.
Stream onOwnReactor(Stream stream, asio::io_context& io);

// A whole message, length prefix included, as protocol::Writer::finish() or finishOutgoing()
// gives it, in one gathered write.
void writeMessage(Stream& stream, const protocol::Outgoing& message);
// The same for the bytes of a whole message.
inline void writeMessage(Stream& stream, std::span<const uint8_t> message) {
  writeMessage(stream, protocol::Outgoing(message));
}

}  // namespace Morvane::transport
