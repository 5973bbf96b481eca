// Little-endian access to the records and buffers exchanged with the server. Server bytes are
// read through a bounded cursor; writes stay inside the library's records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

namespace Morvane::foundation {

// A read past the end of server bytes. Internal: the decoder that reads the bytes decides what
// such an answer means and never lets this escape to the caller.
class ShortBuffer : public std::exception {
 public:
  const char* what() const noexcept override { return "server bytes end before a read"; }
};

// A cursor over server bytes: each read takes bytes from the front and moves past them, and
// throws ShortBuffer, taking nothing, unless all of them remain. A copy is an independent
// cursor at the same place, so a decoder can look ahead without moving its own.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) noexcept : bytes_(bytes) {}

  std::size_t remaining() const noexcept { return bytes_.size(); }
  // Whether `length` more bytes remain.
  bool holds(std::size_t length) const noexcept { return length <= bytes_.size(); }

  // The next `length` bytes as a cursor of their own; this one moves past them. Inline, with
  // the throw out of line: decoders read every field through here.
  ByteReader take(std::size_t length) {
    if (!holds(length)) throwShort();
    const ByteReader taken(bytes_.first(length));
    bytes_ = bytes_.subspan(length);
    return taken;
  }
  void skip(std::size_t length) { static_cast<void>(take(length)); }
  // The bytes that remain, read by nothing.
  std::span<const uint8_t> bytes() const noexcept { return bytes_; }

  uint8_t u8() { return take(1).bytes_[0]; }
  uint16_t u16() {
    const auto b = take(2).bytes_;
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  uint32_t u32() {
    const auto b = take(4).bytes_;
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  // A 32-bit address, as the server's records hold them.
  const void* address() {
    // The server's records hold addresses as 32-bit numbers.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(u32()));
  }

 private:
  [[noreturn]] static void throwShort();

  std::span<const uint8_t> bytes_;
};

// Writers for records that the library builds; the offsets come from the record tables, so a
// write outside the record is a defect of the library and raises std::out_of_range. Inline, so
// that a record of known size and offsets is built without a call or a test per field.
[[noreturn]] void throwWritePastRecord();

inline std::span<uint8_t> recordField(std::span<uint8_t> record, std::size_t offset,
                                      std::size_t length) {
  if (offset > record.size() || length > record.size() - offset) throwWritePastRecord();
  return record.subspan(offset, length);
}

inline void putU16(std::span<uint8_t> record, std::size_t offset, uint16_t value) {
  const auto b = recordField(record, offset, 2);
  b[0] = static_cast<uint8_t>(value);
  b[1] = static_cast<uint8_t>(value >> 8);
}

inline void putU32(std::span<uint8_t> record, std::size_t offset, uint32_t value) {
  const auto b = recordField(record, offset, 4);
  for (std::size_t i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void putI32(std::span<uint8_t> record, std::size_t offset, int32_t value) {
  putU32(record, offset, static_cast<uint32_t>(value));
}

// A 32-bit address, as the server's records hold them.
inline void putAddress(std::span<uint8_t> record, std::size_t offset, const void* address) {
  putU32(record, offset, static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(address)));
}

}  // namespace Morvane::foundation
