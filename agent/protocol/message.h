// One message between the agent and its clients: a 4-byte little-endian length, then a
// MessagePack array of that many bytes. Writer builds one; Reader takes one apart and refuses
// anything that is not exactly what the reader asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <msgpack/object.hpp>
#include <msgpack/unpack.hpp>

namespace Morvane::protocol {

// A message that breaks the format: truncated, oversized, of the wrong shape or with a value
// out of its range. The agent drops the client that sent it; a client gives up the connection.
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kLengthBytes = 4;
// The largest message either side sends or accepts (64 MiB: a block of 8 Mi 64-bit elements).
inline constexpr std::size_t kMaxMessageBytes = std::size_t{64} << 20;
// The most elements one MessagePack array of a message may hold (lists of records or texts;
// element arrays travel as bytes).
inline constexpr std::size_t kMaxListElements = std::size_t{1} << 20;

// The most values that the arrays of a message of `bytes` bytes may hold together when it comes
// from a client: 1,024, and one more for every 4 bytes. Each value costs the decoded form a
// MessagePack object (12 bytes in a 32-bit agent), so the decoded form of any message stays
// within about 3 times its size plus 12 KiB, however its arrays nest.
std::size_t clientValuesAllowed(std::size_t bytes);

// The bytes of the head that a Writer gives a byte string of `size` bytes, a text of `size`
// bytes and an array of `count` values.
std::size_t binaryHeadBytes(std::size_t size);
std::size_t textHeadBytes(std::size_t size);
std::size_t arrayHeadBytes(std::size_t count);

// The payload length that a length prefix announces; ProtocolError beyond kMaxMessageBytes.
std::size_t payloadLength(std::span<const uint8_t, kLengthBytes> prefix);

// The bytes of a message being written. Its elements are left uninitialised when it grows, so
// room for a large binary value is not cleared only to be overwritten.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  // GCC 12 takes the moving of an empty vector's elements into grown room (inlined from
  // resize) for a write past the new block, and warns; the write is within the room.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
};
using MessageBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

// A whole message as it is sent: the writer's own bytes, length prefix first, with the bytes of
// values held elsewhere inserted at their places, so that a large element array goes out from
// where it lies instead of being copied into the message first.
class Outgoing {
 public:
  struct Inserted {
    std::size_t at;  // the offset in the own bytes before which these bytes go
    std::span<const uint8_t> bytes;
  };

  // A message of one piece. Implicit: a finished message's bytes are an outgoing message.
  Outgoing(std::span<const uint8_t> whole) : own_(whole) {}  // NOLINT(google-explicit-constructor)
  Outgoing(std::span<const uint8_t> own, std::span<const Inserted> inserted)
      : own_(own), inserted_(inserted) {}

  // Calls `piece(std::span<const uint8_t>)` for each non-empty piece, in the order sent.
  template <class Piece>
  void eachPiece(Piece&& piece) const {
    std::size_t from = 0;
    for (const Inserted& part : inserted_) {
      if (part.at > from) piece(own_.subspan(from, part.at - from));
      if (!part.bytes.empty()) piece(part.bytes);
      from = part.at;
    }
    if (own_.size() > from) piece(own_.subspan(from));
  }

  // The whole message, when it is one piece.
  std::optional<std::span<const uint8_t>> onePiece() const {
    if (inserted_.empty()) return own_;
    return std::nullopt;
  }
  std::size_t size() const;
  // The pieces in one buffer (for tests and checks that read the message back).
  MessageBytes joined() const;

 private:
  std::span<const uint8_t> own_;
  std::span<const Inserted> inserted_;
};

// Element arrays from this size on are sent from their own storage rather than copied.
inline constexpr std::size_t kHeldFromBytes = std::size_t{64} << 10;

class Writer {
 public:
  // Starts a message whose top-level array holds `fields` values.
  explicit Writer(uint32_t fields);
  // The same, in the storage of an earlier message (its capacity kept, its bytes dropped): a
  // connection that answers one large message after another allocates the room once.
  Writer(uint32_t fields, MessageBytes storage);

  // The storage, for the next message; the writer is empty afterwards.
  MessageBytes takeStorage() { return std::move(bytes_); }

  void integer(int64_t value);
  void unsignedInteger(uint64_t value);
  void boolean(bool value);
  void nil();
  void array(uint32_t count);
  void utf8(std::string_view text);
  void bytes(std::span<const uint8_t> data);
  // Room for `size` raw bytes carried as one binary value, to be filled by the caller.
  std::span<uint8_t> binary(std::size_t size);
  // One binary value whose bytes are those of `elements` as they lie in memory: the writer keeps
  // the vector and sends its storage in place (see Outgoing).
  template <class T>
  void held(std::vector<T>&& elements) {
    auto kept = std::make_shared<const std::vector<T>>(std::move(elements));
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(kept->data()),
                                         kept->size() * sizeof(T));
    heldBinary(bytes, std::move(kept));
  }

  // The whole message, length prefix first; ProtocolError when it exceeds kMaxMessageBytes.
  // Held values are copied into it.
  std::span<const uint8_t> finish();
  // The same for any message, held values included; valid while the writer lives.
  Outgoing finishOutgoing();

 private:
  // The packer's stream: appends to the message.
  struct Sink {
    MessageBytes* bytes;
    void write(const char* data, std::size_t size);
  };

  // Refuses, before its room is made, a value of `head` and `body` bytes that would take the
  // message beyond kMaxMessageBytes after its length prefix, the limit that finish() checks.
  void checkRoom(std::size_t head, std::size_t body) const;
  void heldBinary(std::span<const uint8_t> bytes, std::shared_ptr<const void> owner);
  // Writes the length prefix and gives the writer's own bytes.
  std::span<const uint8_t> finishOwn();
  // The payload's length, held values included.
  std::size_t payloadBytes() const { return bytes_.size() - kLengthBytes + heldBytes_; }

  MessageBytes bytes_;
  std::vector<Outgoing::Inserted> inserted_;
  std::vector<std::shared_ptr<const void>> owners_;
  std::size_t heldBytes_ = 0;
};

// The values of one message, read in order. Every accessor throws ProtocolError when the next
// value is missing or has another type or range; finish() refuses values left over.
class Reader {
 public:
  // Parses one payload (without its length prefix), whose arrays may hold `values` values in all
  // (counted before any is made; ProtocolError beyond). The payload must outlive the reader:
  // binary values are read in place.
  explicit Reader(std::span<const uint8_t> payload, std::size_t values = kMaxMessageBytes);
  // The elements of one array value of another reader, read in order.
  explicit Reader(const msgpack::object& array);

  std::size_t remaining() const { return count_ - next_; }

  int64_t integer(int64_t minimum, int64_t maximum);
  uint64_t unsignedInteger(uint64_t maximum);
  bool boolean();
  // True, and the value consumed, when the next value is nil.
  bool takeNil();
  // The elements of the next array value; at most kMaxListElements.
  Reader array();
  std::string_view utf8();
  std::span<const uint8_t> bytes();

  void finish() const;

 private:
  const msgpack::object& take(msgpack::type::object_type type, const char* what);

  msgpack::object_handle handle_;
  const msgpack::object* items_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
};

}  // namespace Morvane::protocol
