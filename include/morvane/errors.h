// The error types of the library itself; every other error is a standard exception.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

namespace Morvane {

// An operation other than Dispose was called on a wrapper whose server object is released.
class ObjectReleasedError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// An operation had to read an object that is absent.
class NullReferenceError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A buffer or list that an operation needs cannot be made: a count or size that no buffer can
// have, or one the heap refuses. It is a std::bad_alloc, so `catch (const std::bad_alloc&)`
// catches it; what() names the operation, the argument and the refused value.
class AllocationError : public std::bad_alloc {
 public:
  explicit AllocationError(const std::string& message) : message_(message) {}
  const char* what() const noexcept override { return message_.what(); }

 private:
  // Copies of a standard exception share its text, so copying this one never throws.
  std::runtime_error message_;
};

}  // namespace Morvane
