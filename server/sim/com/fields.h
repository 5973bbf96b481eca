// Reading a field at its offset in a record that the library lent, through the bounded cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/bytes.h"

namespace Morvane::sim::com {

// A cursor at `offset` of `record`; a field past the record's end throws ShortBuffer.
inline foundation::ByteReader fieldAt(std::span<const uint8_t> record, std::size_t offset) {
  foundation::ByteReader cursor(record);
  cursor.skip(offset);
  return cursor;
}

// The address that the record holds at `offset`, for a buffer the library lent to be filled.
inline uint8_t* lentBufferAt(std::span<const uint8_t> record, std::size_t offset) {
  // The record is read as server bytes; the buffer it points at is the library's, to be filled.
  return static_cast<uint8_t*>(
      const_cast<void*>(fieldAt(record, offset).address()));  // NOLINT(*-const-cast)
}

}  // namespace Morvane::sim::com
