// Writing and reading one message: the length prefix, MessagePack values, and the checks that
// keep a reader inside what the message holds.
#include "protocol/message.h"

#include <msgpack/null_visitor.hpp>
#include <msgpack/pack.hpp>
#include <msgpack/parse.hpp>

#include <limits>

namespace Morvane::protocol {

namespace {

using msgpack::type::object_type;

// Binary and text values are read in place in the payload rather than copied into the zone.
bool referenceInPlace(object_type type, std::size_t /*length*/, void* /*context*/) {
  return type == object_type::BIN || type == object_type::STR;
}

constexpr std::size_t kMaxDepth = 8;

// Adds up the values that a message's arrays announce, before the parser makes any, and stops at
// the first array beyond the allowed total or depth.
class ValueCount : public msgpack::null_visitor {
 public:
  explicit ValueCount(std::size_t allowed) : allowed_(allowed) {}

  bool start_array(uint32_t elements) {
    if (++depth_ > kMaxDepth || elements > allowed_ - announced_) {
      over_ = true;
      return false;
    }
    announced_ += elements;
    return true;
  }
  bool end_array() {
    --depth_;
    return true;
  }
  // No map is ever sent: the parser that follows refuses it.
  static bool start_map(uint32_t /*pairs*/) { return false; }

  bool over() const { return over_; }

 private:
  std::size_t allowed_;
  std::size_t announced_ = 0;
  std::size_t depth_ = 0;
  bool over_ = false;
};

std::string describe(const char* what, std::size_t index) {
  return std::string("value ") + std::to_string(index) + ": " + what;
}

}  // namespace

std::size_t Outgoing::size() const {
  std::size_t total = 0;
  eachPiece([&](std::span<const uint8_t> piece) { total += piece.size(); });
  return total;
}

MessageBytes Outgoing::joined() const {
  MessageBytes whole;
  whole.reserve(size());
  eachPiece([&](std::span<const uint8_t> piece) {
    whole.insert(whole.end(), piece.begin(), piece.end());
  });
  return whole;
}

std::size_t clientValuesAllowed(std::size_t bytes) { return 1024 + bytes / 4; }

// MessagePack's heads: a length in the first byte (texts to 31 bytes, arrays to 15 values), or
// after it in 1 (byte strings and texts to 255 bytes), 2 (to 65,535) or 4 bytes.
std::size_t binaryHeadBytes(std::size_t size) {
  if (size < 256) return 2;
  return size < 65536 ? 3 : 5;
}

std::size_t textHeadBytes(std::size_t size) { return size < 32 ? 1 : binaryHeadBytes(size); }

std::size_t arrayHeadBytes(std::size_t count) {
  if (count < 16) return 1;
  return count < 65536 ? 3 : 5;
}

std::size_t payloadLength(std::span<const uint8_t, kLengthBytes> prefix) {
  const std::size_t length =
      static_cast<std::size_t>(prefix[0]) | static_cast<std::size_t>(prefix[1]) << 8U |
      static_cast<std::size_t>(prefix[2]) << 16U | static_cast<std::size_t>(prefix[3]) << 24U;
  if (length > kMaxMessageBytes) {
    throw ProtocolError("a message of " + std::to_string(length) + " bytes exceeds the limit of " +
                        std::to_string(kMaxMessageBytes));
  }
  if (length == 0) throw ProtocolError("an empty message");
  return length;
}

// Not const: msgpack's packer takes the address of a non-const write member.
// NOLINTNEXTLINE(readability-make-member-function-const)
void Writer::Sink::write(const char* data, std::size_t size) {
  const auto* first = reinterpret_cast<const uint8_t*>(data);
  bytes->insert(bytes->end(), first, first + size);
}

Writer::Writer(uint32_t fields) : Writer(fields, MessageBytes()) {}

Writer::Writer(uint32_t fields, MessageBytes storage) : bytes_(std::move(storage)) {
  bytes_.clear();
  bytes_.reserve(64);
  bytes_.resize(kLengthBytes);
  array(fields);
}

void Writer::integer(int64_t value) {
  Sink sink{&bytes_};
  msgpack::packer<Sink>(sink).pack_int64(value);
}

void Writer::unsignedInteger(uint64_t value) {
  Sink sink{&bytes_};
  msgpack::packer<Sink>(sink).pack_uint64(value);
}

void Writer::boolean(bool value) {
  Sink sink{&bytes_};
  msgpack::packer<Sink> packer(sink);
  if (value) {
    packer.pack_true();
  } else {
    packer.pack_false();
  }
}

void Writer::nil() {
  Sink sink{&bytes_};
  msgpack::packer<Sink>(sink).pack_nil();
}

void Writer::array(uint32_t count) {
  Sink sink{&bytes_};
  msgpack::packer<Sink>(sink).pack_array(count);
}

void Writer::utf8(std::string_view text) {
  checkRoom(textHeadBytes(text.size()), text.size());
  Sink sink{&bytes_};
  msgpack::packer<Sink> packer(sink);
  packer.pack_str(static_cast<uint32_t>(text.size()));
  packer.pack_str_body(text.data(), static_cast<uint32_t>(text.size()));
}

void Writer::bytes(std::span<const uint8_t> data) {
  const std::span<uint8_t> room = binary(data.size());
  std::copy(data.begin(), data.end(), room.begin());
}

std::span<uint8_t> Writer::binary(std::size_t size) {
  checkRoom(binaryHeadBytes(size), size);
  Sink sink{&bytes_};
  msgpack::packer<Sink>(sink).pack_bin(static_cast<uint32_t>(size));
  const std::size_t at = bytes_.size();
  bytes_.resize(at + size);
  return std::span<uint8_t>(bytes_).subspan(at, size);
}

void Writer::heldBinary(std::span<const uint8_t> bytes, std::shared_ptr<const void> owner) {
  checkRoom(binaryHeadBytes(bytes.size()), bytes.size());
  Sink sink{&bytes_};
  msgpack::packer<Sink>(sink).pack_bin(static_cast<uint32_t>(bytes.size()));
  inserted_.push_back({bytes_.size(), bytes});
  owners_.push_back(std::move(owner));
  heldBytes_ += bytes.size();
}

// The payload, as finish() counts it: the bytes after the length prefix, held values included.
void Writer::checkRoom(std::size_t head, std::size_t body) const {
  const std::size_t payload = payloadBytes();
  if (body > kMaxMessageBytes - head || payload > kMaxMessageBytes - head - body) {
    throw ProtocolError("a message would exceed the limit of " + std::to_string(kMaxMessageBytes) +
                        " bytes");
  }
}

std::span<const uint8_t> Writer::finish() {
  // Held values are copied into the message, last first so that the places before stay.
  for (std::size_t i = inserted_.size(); i-- > 0;) {
    const Outgoing::Inserted& held = inserted_[i];
    bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(held.at), held.bytes.begin(),
                  held.bytes.end());
  }
  inserted_.clear();
  owners_.clear();
  heldBytes_ = 0;
  return finishOwn();
}

Outgoing Writer::finishOutgoing() { return {finishOwn(), inserted_}; }

std::span<const uint8_t> Writer::finishOwn() {
  const std::size_t length = payloadBytes();
  if (length > kMaxMessageBytes) {
    throw ProtocolError("a message would exceed the limit of " + std::to_string(kMaxMessageBytes) +
                        " bytes");
  }
  for (std::size_t i = 0; i < kLengthBytes; ++i) {
    bytes_[i] = static_cast<uint8_t>(length >> (8U * i));
  }
  return bytes_;
}

Reader::Reader(std::span<const uint8_t> payload, std::size_t values) {
  const char* const data = reinterpret_cast<const char*>(payload.data());
  // No map or extension value is ever sent; the array limit bounds what a claimed count can make
  // the parser allocate before it finds the message too short.
  const msgpack::unpack_limit limits(kMaxListElements, 0, kMaxMessageBytes, kMaxMessageBytes, 0,
                                     kMaxDepth);
  std::size_t offset = 0;
  // The counting pass throws too: on a 32-bit host for a value of 2^32 - 1 bytes, whose size
  // with its header the parser cannot hold.
  try {
    ValueCount count(values);
    static_cast<void>(msgpack::parse(data, payload.size(), count));
    if (count.over()) {
      throw ProtocolError("a message of " + std::to_string(payload.size()) +
                          " bytes whose arrays hold more than " + std::to_string(values) +
                          " values, or nest deeper than " + std::to_string(kMaxDepth));
    }
    handle_ = msgpack::unpack(data, payload.size(), offset, referenceInPlace, nullptr, limits);
  } catch (const msgpack::unpack_error& error) {
    throw ProtocolError(std::string("a malformed message: ") + error.what());
  } catch (const std::bad_alloc&) {
    throw ProtocolError("a message whose counts cannot be held");
  }
  if (offset != payload.size()) {
    throw ProtocolError("a message with " + std::to_string(payload.size() - offset) +
                        " bytes after its end");
  }
  const msgpack::object& top = handle_.get();
  if (top.type != object_type::ARRAY) throw ProtocolError("a message that is not an array");
  items_ = top.via.array.ptr;
  count_ = top.via.array.size;
}

Reader::Reader(const msgpack::object& array)
    : items_(array.via.array.ptr), count_(array.via.array.size) {}

const msgpack::object& Reader::take(object_type type, const char* what) {
  if (next_ == count_) throw ProtocolError(describe(what, next_) + " missing");
  const msgpack::object& item = items_[next_];
  if (item.type != type) throw ProtocolError(describe(what, next_) + " has the wrong type");
  ++next_;
  return item;
}

int64_t Reader::integer(int64_t minimum, int64_t maximum) {
  if (next_ == count_) throw ProtocolError(describe("an integer", next_) + " missing");
  const msgpack::object& item = items_[next_];
  int64_t value = 0;
  if (item.type == object_type::POSITIVE_INTEGER &&
      item.via.u64 <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    value = static_cast<int64_t>(item.via.u64);
  } else if (item.type == object_type::NEGATIVE_INTEGER) {
    value = item.via.i64;
  } else {
    throw ProtocolError(describe("an integer", next_) + " has the wrong type");
  }
  if (value < minimum || value > maximum) {
    throw ProtocolError(describe("an integer", next_) + " is out of range");
  }
  ++next_;
  return value;
}

uint64_t Reader::unsignedInteger(uint64_t maximum) {
  const uint64_t value = take(object_type::POSITIVE_INTEGER, "an unsigned integer").via.u64;
  if (value > maximum) {
    throw ProtocolError(describe("an unsigned integer", next_ - 1) + " is out of range");
  }
  return value;
}

bool Reader::boolean() { return take(object_type::BOOLEAN, "a boolean").via.boolean; }

bool Reader::takeNil() {
  if (next_ < count_ && items_[next_].type == object_type::NIL) {
    ++next_;
    return true;
  }
  return false;
}

Reader Reader::array() { return Reader(take(object_type::ARRAY, "an array")); }

std::string_view Reader::utf8() {
  const msgpack::object& item = take(object_type::STR, "a text");
  return {item.via.str.ptr, item.via.str.size};
}

std::span<const uint8_t> Reader::bytes() {
  const msgpack::object& item = take(object_type::BIN, "a byte string");
  return {reinterpret_cast<const uint8_t*>(item.via.bin.ptr), item.via.bin.size};
}

void Reader::finish() const {
  if (next_ != count_) {
    throw ProtocolError(std::to_string(count_ - next_) + " values more than the message may hold");
  }
}

}  // namespace Morvane::protocol
