// The library's exceptions as they cross to a client: a kind and the message, raised there again
// as the same type with the same message.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace Morvane::protocol {

enum class ErrorKind : uint8_t {
  ObjectReleased = 1,
  NullReference,
  OutOfRange,
  InvalidArgument,
  LengthError,
  Allocation,
  BadAlloc,
  LogicError,
  RuntimeError,
  Other,
};
inline constexpr uint8_t kLastErrorKind = static_cast<uint8_t>(ErrorKind::Other);

struct CaughtError {
  ErrorKind kind;
  std::string message;
};

// The kind and message of the exception being handled; call only inside a catch block.
CaughtError classifyCurrentException();

// Throws the exception of that kind with that message (std::bad_alloc has none of its own).
[[noreturn]] void raise(ErrorKind kind, const std::string& message);

}  // namespace Morvane::protocol
