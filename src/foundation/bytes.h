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

  // The next `length` bytes as a cursor of their own; this one moves past them.
  ByteReader take(std::size_t length);
  void skip(std::size_t length) { static_cast<void>(take(length)); }
  // The bytes that remain, read by nothing.
  std::span<const uint8_t> bytes() const noexcept { return bytes_; }

  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  // A 32-bit address, as the server's records hold them.
  const void* address();

 private:
  std::span<const uint8_t> bytes_;
};

// Writers for records that the library builds; the offsets come from the record tables, so a
// write outside the record is a defect of the library and raises std::out_of_range.
void putU16(std::span<uint8_t> record, std::size_t offset, uint16_t value);
void putU32(std::span<uint8_t> record, std::size_t offset, uint32_t value);
void putI32(std::span<uint8_t> record, std::size_t offset, int32_t value);
// A 32-bit address, as the server's records hold them.
void putAddress(std::span<uint8_t> record, std::size_t offset, const void* address);

}  // namespace Morvane::foundation
