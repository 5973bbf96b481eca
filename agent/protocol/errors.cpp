// Which exception is which kind, in both directions; the most derived types are tried first.
#include "protocol/errors.h"

#include <new>
#include <stdexcept>

#include <morvane/errors.h>

namespace Morvane::protocol {

CaughtError classifyCurrentException() {
  try {
    throw;
  } catch (const ObjectReleasedError& error) {
    return {ErrorKind::ObjectReleased, error.what()};
  } catch (const NullReferenceError& error) {
    return {ErrorKind::NullReference, error.what()};
  } catch (const std::out_of_range& error) {
    return {ErrorKind::OutOfRange, error.what()};
  } catch (const std::invalid_argument& error) {
    return {ErrorKind::InvalidArgument, error.what()};
  } catch (const std::length_error& error) {
    return {ErrorKind::LengthError, error.what()};
  } catch (const AllocationError& error) {
    return {ErrorKind::Allocation, error.what()};
  } catch (const std::bad_alloc& error) {
    return {ErrorKind::BadAlloc, error.what()};
  } catch (const std::logic_error& error) {
    return {ErrorKind::LogicError, error.what()};
  } catch (const std::runtime_error& error) {
    return {ErrorKind::RuntimeError, error.what()};
  } catch (const std::exception& error) {
    return {ErrorKind::Other, error.what()};
  } catch (...) {
    return {ErrorKind::Other, "an exception of an unknown type"};
  }
}

void raise(ErrorKind kind, const std::string& message) {
  switch (kind) {
    case ErrorKind::ObjectReleased:
      throw ObjectReleasedError(message);
    case ErrorKind::NullReference:
      throw NullReferenceError(message);
    case ErrorKind::OutOfRange:
      throw std::out_of_range(message);
    case ErrorKind::InvalidArgument:
      throw std::invalid_argument(message);
    case ErrorKind::LengthError:
      throw std::length_error(message);
    case ErrorKind::Allocation:
      throw AllocationError(message);
    case ErrorKind::BadAlloc:
      throw std::bad_alloc();
    case ErrorKind::LogicError:
      throw std::logic_error(message);
    case ErrorKind::RuntimeError:
    case ErrorKind::Other:
      break;
  }
  throw std::runtime_error(message);
}

}  // namespace Morvane::protocol
