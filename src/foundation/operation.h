// Which operation is at work, for the messages of the errors that it raises.
#pragma once

#include <morvane/detail/message.h>

#include <string>
#include <string_view>

namespace Morvane::foundation {

struct Operation {
  const char* className;
  const char* name;
};

// "Class::Operation: what", the form of every error message of the library.
inline std::string messageFor(Operation operation, std::string_view what) {
  return detail::messageFor(operation.className, operation.name, what);
}

}  // namespace Morvane::foundation
