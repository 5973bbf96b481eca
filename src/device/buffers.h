// The buffers of one device call: zero-filled result arrays, staging buffers lent to the server,
// and the 32-bit counts the server is given. A size that cannot be allocated is reported as
// AllocationError (a std::bad_alloc) before the server is called.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/allocation.h"

namespace Morvane::device {

using foundation::zeroFilled;

using foundation::Sizing;

// The 32-bit count of an array the caller handed in.
inline uint32_t countOf(std::size_t length, Sizing sizing) {
  if constexpr (sizeof(std::size_t) > sizeof(uint32_t)) {
    if (length > std::numeric_limits<uint32_t>::max()) {
      foundation::refuseAllocation(sizing, length, "the server takes 32-bit counts");
    }
  }
  return static_cast<uint32_t>(length);
}

// The AllocationError for a count that times `factor` does not fit in 32 bits.
[[noreturn]] void refuseScaledCount(uint32_t count, uint32_t factor, Sizing sizing);

// count x factor as a 32-bit count; a product that does not fit could never be allocated.
inline uint32_t scaledCount(uint32_t count, uint32_t factor, Sizing sizing) {
  if (factor != 0 && count > std::numeric_limits<uint32_t>::max() / factor) [[unlikely]] {
    refuseScaledCount(count, factor, sizing);
  }
  return count * factor;
}

// A buffer of exactly `count` elements, owned by one call. Even with no elements it has a valid
// address, so the server is always handed a buffer.
template <class Element>
class StagingBuffer {
 public:
  // All zero.
  StagingBuffer(std::size_t count, Sizing sizing)
      : elements_(foundation::zeroFilledArray<Element>(count, sizing)), count_(count) {}

  // The caller's elements first (their low bits where the server's are narrower), zero after
  // them: the bytes of a zero-filled buffer with the elements copied to its front, each element
  // written once.
  template <class CallerElement>
  StagingBuffer(std::span<const CallerElement> values, std::size_t count, Sizing sizing)
      : elements_(foundation::arrayToFill<Element>(count, sizing)), count_(count) {
    const auto copied = values.first(std::min(values.size(), count));
    Element* end = nullptr;
    if constexpr (std::is_same_v<CallerElement, Element>) {
      end = std::copy(copied.begin(), copied.end(), elements_.get());  // one block copy
    } else {
      end = std::transform(copied.begin(), copied.end(), elements_.get(),
                           [](CallerElement value) { return static_cast<Element>(value); });
    }
    std::fill(end, elements_.get() + count, Element{0});
  }

  Element* data() noexcept { return elements_.get(); }
  std::span<Element> elements() noexcept { return {elements_.get(), count_}; }

 private:
  std::unique_ptr<Element[]> elements_;
  std::size_t count_;
};

}  // namespace Morvane::device
