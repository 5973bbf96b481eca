// Buffers and lists made by an operation. A size that no container can have (std::length_error)
// is as unallocatable as one the heap refuses, so both are reported as std::bad_alloc.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <vector>

namespace Morvane::foundation {

// A new vector of `count` zero (value-initialised) elements.
template <class Element>
std::vector<Element> zeroFilled(std::size_t count) {
  try {
    return std::vector<Element>(count);
  } catch (const std::length_error&) {
    throw std::bad_alloc();
  }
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
