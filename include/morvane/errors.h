// The two error types of the library itself; every other error is a standard exception.
#pragma once

#include <stdexcept>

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

}  // namespace Morvane
