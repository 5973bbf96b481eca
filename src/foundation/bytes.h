// Little-endian access to the records and buffers exchanged with the server. Reads of server
// bytes are bounded by the buffer that holds them; writes stay inside the library's records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

namespace Morvane::foundation {

// A read past the end of server bytes. Internal: the operation that reads the bytes decides
// what such an answer means and never lets this escape to the caller.
class ShortBuffer : public std::exception {
 public:
  const char* what() const noexcept override { return "server bytes end before a read"; }
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) noexcept : bytes_(bytes) {}

  std::size_t size() const noexcept { return bytes_.size(); }

  // Whether `length` bytes start at `offset`; written so that it cannot overflow.
  bool holds(std::size_t offset, std::size_t length) const noexcept {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }

  // Each read throws ShortBuffer unless the buffer holds all of its bytes.
  uint8_t u8(std::size_t offset) const { return span(offset, 1)[0]; }
  uint16_t u16(std::size_t offset) const;
  uint32_t u32(std::size_t offset) const;
  std::span<const uint8_t> span(std::size_t offset, std::size_t length) const;
  // The bytes from `offset` to the end, empty when `offset` is at or past the end.
  std::span<const uint8_t> rest(std::size_t offset) const noexcept;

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

// Reads a 32-bit address out of server bytes (bounded like every read).
const void* addressAt(const ByteReader& bytes, std::size_t offset);

}  // namespace Morvane::foundation
