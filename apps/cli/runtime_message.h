// The COM runtime's own text for a result code, for the tool's result lines.
#pragma once

#include <cstdint>
#include <string>

namespace Morvane::cli {

// The runtime's message for the code on one line, without its closing full stop; empty where
// the system has none (and always on Linux, whose stand-in runtime has no message table).
std::string runtimeMessage(int32_t code);

}  // namespace Morvane::cli
