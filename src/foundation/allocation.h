// Buffers and lists made by an operation. A size that no container can have (std::length_error)
// is as unallocatable as one the heap refuses, so both are reported as std::bad_alloc.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/seams.h"

namespace Morvane::foundation {

// Every buffer of an operation comes through here, so a test can make any one of them fail.
inline void checkAllocation() {
  if (platform::seam::allocationFails()) throw std::bad_alloc();
}

// A new vector of `count` zero (value-initialised) elements.
template <class Element>
std::vector<Element> zeroFilled(std::size_t count) {
  checkAllocation();
  try {
    return std::vector<Element>(count);
  } catch (const std::length_error&) {
    throw std::bad_alloc();
  }
}

// A new array of `count` zero elements, with a valid address also when `count` is 0.
// (new[] reports a byte size that overflows as std::bad_array_new_length, a std::bad_alloc.)
template <class Element>
std::unique_ptr<Element[]> zeroFilledArray(std::size_t count) {
  checkAllocation();
  return std::make_unique<Element[]>(count);
}

// Room for `count` elements in `list`.
template <class Element>
void reserveFor(std::vector<Element>& list, std::size_t count) {
  try {
    list.reserve(count);
  } catch (const std::length_error&) {
    throw std::bad_alloc();
  }
}

}  // namespace Morvane::foundation
