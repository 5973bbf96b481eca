// Buffers and lists made by an operation. Every refusal, whether the library's own (a count or
// size that no buffer can have) or the heap's, raises Morvane::AllocationError, a std::bad_alloc
// that names the operation, the argument the buffer is sized from and its value.
#pragma once

#include <morvane/errors.h>

#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/host.h"
#include "foundation/operation.h"

namespace Morvane::foundation {

// What a buffer is sized from: the operation and the name of the argument (or of the value the
// server gave) whose value sets the size.
struct Sizing {
  Operation operation;
  const char* argument;
};

// "Class::Operation: argument value cannot be allocated (reason)".
template <class Value>
[[noreturn]] void refuseAllocation(Sizing sizing, Value value, std::string_view reason) {
  std::string what(sizing.argument);
  what.append(" ").append(std::to_string(value)).append(" cannot be allocated (");
  what.append(reason).append(")");
  throw AllocationError(messageFor(sizing.operation, what));
}

// Every buffer and list of an operation comes through here, so that the test build can make
// any one of them fail; the shipped library checks nothing here.
inline void checkAllocation() {
#if defined(MORVANE_TEST_SEAMS)
  if (host::allocationFails()) throw std::bad_alloc();
#endif
}

// The AllocationError for a buffer of `count` elements whose making raised the exception being
// handled: a size that no container can have (std::length_error, std::bad_array_new_length) or
// the heap's refusal (std::bad_alloc). Any other exception goes on unchanged. Call it only from a
// handler.
[[noreturn]] void refuseFailedAllocation(Sizing sizing, std::size_t count);

// Runs `make`, reporting a size that no container can have and the heap's refusal as an
// AllocationError for `count` elements. Inline, with the handling out of line, so that a buffer
// made costs its making only.
template <class Make>
auto allocating(std::size_t count, Sizing sizing, Make make) {
  try {
    return make();
  } catch (...) {
    refuseFailedAllocation(sizing, count);
  }
}

// A new vector of `count` zero (value-initialised) elements, in one allocation with room for at
// least `room` elements, so that a vector of no elements can still have an address.
template <class Element>
std::vector<Element> zeroFilled(std::size_t count, Sizing sizing, std::size_t room = 0) {
  if (count >= room) {
    return allocating(count, sizing, [count] {
      checkAllocation();
      return std::vector<Element>(count);
    });
  }
  return allocating(count, sizing, [count, room] {
    checkAllocation();
    std::vector<Element> elements;
    elements.reserve(room);
    elements.resize(count);
    return elements;
  });
}

// A new array of `count` zero elements, with a valid address also when `count` is 0.
// (new[] reports a byte size that overflows as std::bad_array_new_length, a std::bad_alloc.)
template <class Element>
std::unique_ptr<Element[]> zeroFilledArray(std::size_t count, Sizing sizing) {
  return allocating(count, sizing, [count] {
    checkAllocation();
    return std::make_unique<Element[]>(count);
  });
}

// A new array of `count` elements left for the caller to write, every one of them, before it is
// read; a valid address also when `count` is 0.
template <class Element>
std::unique_ptr<Element[]> arrayToFill(std::size_t count, Sizing sizing) {
  return allocating(count, sizing, [count] {
    checkAllocation();
    return std::make_unique_for_overwrite<Element[]>(count);
  });
}

// Room for `count` elements in `list`, which a list that is then filled element by element
// takes in its one allocation.
template <class Element>
void reserveFor(std::vector<Element>& list, std::size_t count, Sizing sizing) {
  allocating(count, sizing, [&list, count] {
    checkAllocation();
    list.reserve(count);
    return 0;
  });
}

}  // namespace Morvane::foundation
