// The buffers of one device call: zero-filled result arrays, staging buffers lent to the server,
// and the 32-bit counts the server is given. A size that cannot be allocated is reported as
// std::bad_alloc before the server is called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#include "foundation/allocation.h"

namespace Morvane::device {

using foundation::zeroFilled;

// The 32-bit count of an array the caller handed in.
inline uint32_t countOf(std::size_t length) {
  if constexpr (sizeof(std::size_t) > sizeof(uint32_t)) {
    if (length > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  }
  return static_cast<uint32_t>(length);
}

// count x factor as a 32-bit count; a product that does not fit could never be allocated.
inline uint32_t scaledCount(uint32_t count, uint32_t factor) {
  if (factor != 0 && count > std::numeric_limits<uint32_t>::max() / factor) {
    throw std::bad_alloc();
  }
  return count * factor;
}

// A zero-filled buffer of exactly `count` elements, owned by one call. Even with no elements it
// has a valid address, so the server is always handed a buffer.
template <class Element>
class StagingBuffer {
 public:
  explicit StagingBuffer(std::size_t count)
      : elements_(foundation::zeroFilledArray<Element>(count)), count_(count) {}

  Element* data() noexcept { return elements_.get(); }
  std::span<Element> elements() noexcept { return {elements_.get(), count_}; }

 private:
  std::unique_ptr<Element[]> elements_;
  std::size_t count_;
};

}  // namespace Morvane::device
