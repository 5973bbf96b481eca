// The form of every error message of Morvane's classes, "Class::Operation: what", one for the
// library and the 64-bit client alike. Not for callers.
#pragma once

#include <string>
#include <string_view>

namespace Morvane::detail {

inline std::string messageFor(const char* className, const char* operation, std::string_view what) {
  std::string message(className);
  message.append("::").append(operation).append(": ").append(what);
  return message;
}

}  // namespace Morvane::detail
