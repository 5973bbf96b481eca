// Little-endian readers and writers.
#include "foundation/bytes.h"

#include <cstdint>
#include <stdexcept>

namespace Morvane::foundation {
namespace {

std::span<uint8_t> field(std::span<uint8_t> record, std::size_t offset, std::size_t length) {
  if (offset > record.size() || length > record.size() - offset) {
    throw std::out_of_range("record write past the end of its record");
  }
  return record.subspan(offset, length);
}

}  // namespace

ByteReader ByteReader::take(std::size_t length) {
  if (!holds(length)) throw ShortBuffer();
  const ByteReader taken(bytes_.first(length));
  bytes_ = bytes_.subspan(length);
  return taken;
}

uint8_t ByteReader::u8() { return take(1).bytes_[0]; }

uint16_t ByteReader::u16() {
  const auto b = take(2).bytes_;
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t ByteReader::u32() {
  const auto b = take(4).bytes_;
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

const void* ByteReader::address() {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(u32()));
}

void putU16(std::span<uint8_t> record, std::size_t offset, uint16_t value) {
  auto b = field(record, offset, 2);
  b[0] = static_cast<uint8_t>(value);
  b[1] = static_cast<uint8_t>(value >> 8);
}

void putU32(std::span<uint8_t> record, std::size_t offset, uint32_t value) {
  auto b = field(record, offset, 4);
  for (std::size_t i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
}

void putI32(std::span<uint8_t> record, std::size_t offset, int32_t value) {
  putU32(record, offset, static_cast<uint32_t>(value));
}

void putAddress(std::span<uint8_t> record, std::size_t offset, const void* address) {
  putU32(record, offset, static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(address)));
}

}  // namespace Morvane::foundation
