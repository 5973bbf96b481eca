// The fields of the records that a server reads and writes: little-endian integers and 32-bit
// addresses at a byte offset of a record, never past its end. A field that does not lie wholly
// inside the record throws std::out_of_range, so a record shorter than its layout is refused
// rather than read or written beyond.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>

namespace Morvane::kit {

// The `width` bytes at `offset` of `record`; throws when they do not all lie inside it.
template <class Byte>
std::span<Byte> fieldBytes(std::span<Byte> record, std::size_t offset, std::size_t width) {
  if (offset > record.size() || width > record.size() - offset) {
    throw std::out_of_range("a record field past the end of its record");
  }
  return record.subspan(offset, width);
}

inline uint16_t u16At(std::span<const uint8_t> record, std::size_t offset) {
  const auto bytes = fieldBytes(record, offset, 2);
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline uint32_t u32At(std::span<const uint8_t> record, std::size_t offset) {
  const auto bytes = fieldBytes(record, offset, 4);
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
         (uint32_t{bytes[3]} << 24);
}

inline int32_t i32At(std::span<const uint8_t> record, std::size_t offset) {
  return static_cast<int32_t>(u32At(record, offset));
}

inline void putU16(std::span<uint8_t> record, std::size_t offset, uint16_t value) {
  const auto bytes = fieldBytes(record, offset, 2);
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

inline void putU32(std::span<uint8_t> record, std::size_t offset, uint32_t value) {
  const auto bytes = fieldBytes(record, offset, 4);
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// An address field: 4 bytes, as the records of a 32-bit process hold it.
inline constexpr std::size_t kAddressWidth = 4;
static_assert(sizeof(void*) == kAddressWidth, "the records hold 32-bit addresses");

// The address at `offset`, as a pointer to what the record says lies there.
template <class Target>
Target* addressAt(std::span<const uint8_t> record, std::size_t offset) {
  Target* address = nullptr;
  std::memcpy(&address, fieldBytes(record, offset, kAddressWidth).data(), kAddressWidth);
  return address;
}

inline void putAddress(std::span<uint8_t> record, std::size_t offset, const void* address) {
  std::memcpy(fieldBytes(record, offset, kAddressWidth).data(), &address, kAddressWidth);
}

}  // namespace Morvane::kit
