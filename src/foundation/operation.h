// Which operation is at work, for the messages of the errors that it raises.
#pragma once

#include <string>
#include <string_view>

namespace Morvane::foundation {

struct Operation {
  const char* className;
  const char* name;
};

// "Class::Operation: what", the form of every error message of the library.
inline std::string messageFor(Operation operation, std::string_view what) {
  std::string message(operation.className);
  message.append("::").append(operation.name).append(": ").append(what);
  return message;
}

}  // namespace Morvane::foundation
