// The result-code line of a failed operation.
#include "failure.h"

#include <cstdio>

namespace Morvane::cli {

std::string resultLine(const std::string& operation, int32_t code, const std::string& text) {
  char number[48];
  std::snprintf(number, sizeof number, "0x%08X (%ld)", static_cast<unsigned>(code),
                static_cast<long>(code));
  std::string line = operation + ": result " + number;
  if (!text.empty()) line += ": " + text;
  return line;
}

}  // namespace Morvane::cli
