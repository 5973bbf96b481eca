// The head of every answer: the result code the call returned, or the exception it raised, as
// the client reads it from the agent's bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "protocol/errors.h"
#include "protocol/message.h"

namespace Morvane::protocol {

struct Outcome {
  int32_t result = 0;
  std::optional<CaughtError> error;
};

// Reads [Returned, result] or [Threw, kind, message]; a kind of answer or of exception that the
// protocol does not have is a ProtocolError.
Outcome readOutcome(Reader& in);

}  // namespace Morvane::protocol
