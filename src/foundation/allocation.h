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

// Runs `make`, reporting a size that no container can have (std::length_error) and the heap's
// refusal as an AllocationError for `count` elements.
template <class Make>
auto allocating(std::size_t count, Sizing sizing, Make make) {
  try {
    return make();
  } catch (const std::length_error&) {
    refuseAllocation(sizing, count, "more elements than one buffer can hold");
  } catch (const std::bad_array_new_length&) {
    refuseAllocation(sizing, count, "more elements than one buffer can hold");
  } catch (const std::bad_alloc&) {
    // Should even the message find no memory, that std::bad_alloc is what the caller gets.
    refuseAllocation(sizing, count, "the heap refused it");
  }
}

// A new vector of `count` zero (value-initialised) elements, in one allocation with room for at
// least `room` elements, so that a vector of no elements can still have an address.
template <class Element>
std::vector<Element> zeroFilled(std::size_t count, Sizing sizing, std::size_t room = 0) {
  return allocating(count, sizing, [count, room] {
    checkAllocation();
    if (count >= room) return std::vector<Element>(count);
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
