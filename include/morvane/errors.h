// The error types of the library itself; every other error is a standard exception.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

namespace Morvane {

/// An operation other than Dispose (or the raw pointer accessor) was called on a wrapper whose
/// server object is released; what() names the class and the operation.
class ObjectReleasedError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

/// An operation had to read an object that is absent (ECMOPEN::lpszHostAddress for TCP/IP or
/// UDP/IP); what() names the operation and the argument.
class NullReferenceError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

/// A buffer or list that an operation needs cannot be made: a count or size that no buffer can
/// have, or one the heap refuses. It is a std::bad_alloc, so `catch (const std::bad_alloc&)`
/// catches it; what() names the operation, the argument and the refused value, for example
/// "MRVCommunicationW::GetCpuListOnEther: cpuListCount -1 cannot be allocated (...)".
class AllocationError : public std::bad_alloc {
 public:
  /// An error whose what() is message.
  // The member is the text's storage, never thrown.
  // NOLINTNEXTLINE(bugprone-throw-keyword-missing)
  explicit AllocationError(const std::string& message) : message_(message) {}
  /// The message given to the constructor.
  const char* what() const noexcept override { return message_.what(); }

 private:
  // Copies of a standard exception share its text, so copying this one never throws.
  std::runtime_error message_;
};

}  // namespace Morvane
